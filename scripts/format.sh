#!/usr/bin/env bash
# Formats our C++ sources in place; with --check, only reports files that are not formatted.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- 'src/*' 'app/*' 'tests/*' 'bench/*' 'fuzz/*' 'resources/*' | grep -E '\.(cpp|h|hpp|inl)$')
if [ "${1:-}" = "--check" ]; then
  clang-format --dry-run --Werror "${files[@]}"
else
  clang-format -i "${files[@]}"
fi
