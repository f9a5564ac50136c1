#pragma once
// Each subcommand of kantelo-cli lives in its own file and registers itself here.

#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <string>

#include "base/error.h"
#include "spc/echo_clear.h"
#include "spc/prepare_image.h"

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
void addEchoClearOption(CLI::App& sub, EchoClear& mode);
// --volumes L,R,EL,ER into sliders, in the ranges of the main window's volume sliders.
void addVolumesOption(CLI::App& sub, VolumeSliders& sliders);
// Checks a --seconds value: a number from minimum (0) to maximum; NaN and infinities are refused.
CLI::Validator secondsValidator(double maximum, double minimum = 0.0);

// "FILE: 53 - File not found" on standard error.
void printError(const std::string& file, const KanteloError& e);

}  // namespace kantelo::cli
