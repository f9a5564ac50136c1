#pragma once
// Each subcommand of kantelo-cli lives in its own file and registers itself here.

#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>

namespace kantelo::cli {

// Exit status: 0 success, 1 the operation failed, 2 usage error.
using Runner = std::function<int()>;

// Each adds its subcommand to app and returns what runs it when it was chosen.
Runner addInfo(CLI::App& app);
Runner addLoad(CLI::App& app);
Runner addRender(CLI::App& app);
Runner addList(CLI::App& app);
Runner addPlay(CLI::App& app);
Runner addLength(CLI::App& app);
Runner addTag(CLI::App& app);

// --echo-clear no|yes|auto into mode (one of kEchoClearNames); mode's value is the default.
void addEchoClearOption(CLI::App& sub, std::int32_t& mode);

}  // namespace kantelo::cli
