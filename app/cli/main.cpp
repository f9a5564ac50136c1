// kantelo-cli: the command-line companion of Kantelo.
#include <iostream>
#include <string>
#include <vector>

#include "base/display_text.h"
#include "base/error.h"
#include "subcommands.h"

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>

namespace {

// main's arguments on Windows are in the ANSI code page, which has no room for most file names:
// the arguments are taken from the wide command line instead, as UTF-8, the text every path and
// message in the program is. The console shows what is printed as UTF-8 too.
std::vector<std::string> utf8Arguments() {
  SetConsoleOutputCP(CP_UTF8);
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; wide && i < count; ++i) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string text(bytes > 0 ? static_cast<std::size_t>(bytes) : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), bytes, nullptr, nullptr);
    text.resize(text.size() - 1);  // the terminating NUL
    arguments.push_back(std::move(text));
  }
  LocalFree(wide);
  return arguments;
}

}  // namespace
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
  std::vector<std::string> arguments = utf8Arguments();
  std::vector<char*> utf8Argv;
  for (std::string& a : arguments) utf8Argv.push_back(a.data());
  utf8Argv.push_back(nullptr);
  if (!arguments.empty()) {
    argc = static_cast<int>(arguments.size());
    argv = utf8Argv.data();
  }
#endif
  CLI::App app{"Kantelo command line: inspect, load, render, list and play SPC files"};
  app.require_subcommand(1);
  // Options are -x and --xyz on every system, so /path/to/song.spc is a file on Windows too. Set
  // before the subcommands are added: they take it from here.
  app.allow_windows_style_options(false);
  std::vector<std::pair<CLI::App*, kantelo::cli::Runner>> runners;
  for (auto add :
       {kantelo::cli::addInfo, kantelo::cli::addLoad, kantelo::cli::addRender, kantelo::cli::addList,
        kantelo::cli::addPlay, kantelo::cli::addLength, kantelo::cli::addTag}) {
    std::size_t before = app.get_subcommands({}).size();
    auto run = add(app);
    auto subs = app.get_subcommands({});
    if (subs.size() > before) runners.emplace_back(subs.back(), std::move(run));
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  try {
    for (auto& [sub, run] : runners)
      if (sub->parsed()) return run();
  } catch (const kantelo::KanteloError& e) {
    std::cerr << e.number() << " - " << kantelo::terminalText(e.description()) << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "error - " << kantelo::terminalText(e.what()) << "\n";
    return 1;
  }
  return 2;
}
