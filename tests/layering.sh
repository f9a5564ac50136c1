#!/usr/bin/env bash
# Checks that every #include "folder/..." in src/ and app/ stays within the layers the build
# declares. Usage: layering.sh SOURCE_DIR LAYERS_FILE, where each line of LAYERS_FILE is a folder
# followed by the folders its library links directly.
set -euo pipefail
src="$1"
declare -A direct
while read -r name deps; do
  [ -n "$name" ] && direct[$name]="$deps"
done <"$2"

# A folder may include itself and everything it reaches through its libraries.
reach() {
  local seen=" $1 " todo=("$1")
  while [ ${#todo[@]} -gt 0 ]; do
    local next=${todo[0]}
    todo=("${todo[@]:1}")
    for d in ${direct[$next]:-}; do
      case "$seen" in *" $d "*) ;; *) seen+="$d " todo+=("$d") ;; esac
    done
  done
  echo "$seen"
}

declare -A allowed
for name in "${!direct[@]}"; do allowed[$name]=$(reach "$name"); done

status=0
while IFS= read -r file; do
  rel=${file#"$src"/}
  if [[ $rel == app/* ]]; then layer=app; else layer=$(echo "$rel" | cut -d/ -f2); fi
  [ -n "${allowed[$layer]:-}" ] || { echo "$rel: folder '$layer' is no declared layer"; status=1; continue; }
  while IFS= read -r target; do
    [ -n "${direct[$target]+x}" ] || continue  # not one of our folders (the CLI's own headers)
    case "${allowed[$layer]}" in
      *" $target "*) ;;
      *) echo "$rel: $layer may not include $target/ (it links: ${direct[$layer]:-nothing})"; status=1 ;;
    esac
  done < <(sed -n -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([a-z0-9_]+)\/.*/\1/p' "$file")
done < <(find "$src/src" "$src/app" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inl' \))
[ $status -eq 0 ] && echo "every include stays within its layers"
exit $status
