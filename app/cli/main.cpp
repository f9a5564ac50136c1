// kantelo-cli: the command-line companion of Kantelo.
#include <iostream>
#include <vector>

#include "base/error.h"
#include "subcommands.h"

int main(int argc, char** argv) {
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
    std::cerr << e.number() << " - " << e.description() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "error - " << e.what() << "\n";
    return 1;
  }
  return 2;
}
