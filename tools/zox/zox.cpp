// zox: the command-line results client of the analysers. It reads the error files that an analyser left in an
// output directory through the results interface (ZOX) and reports their diagnostics as text, JSON, SARIF, HTML,
// Code Climate JSON or JUnit XML, or dumps one error file record by record.
//
//   zox report [--output-dir DIR] [--language N] [--input N:DIR]...
//              [--format text|json|sarif|html|codeclimate|junit] [--output FILE]
//              [--source-encoding NAME] [--msg-file FILE] [--show-suppressed] [--fail-on-level N]
//              [--source-root DIR] [--sources-from FILE] [--compile-commands FILE]
//              [--baseline FILE [--new-only] [--sarif-absent-results]] [--changed-lines DIFF | --renames DIFF]
//              [--help-uri-template URI] [--include GLOB]... [--allow-unmatched]
//              [--exclude GLOB]... [--rule LIST]... [--min-level N] [--stats] [--jobs N] [SOURCE...]
//   zox dump ERRORFILE...
//   zox store --db DB --run NAME [--tag TAG] [the input options of report] [SOURCE...]
//   zox runs|triage|history|diff --db DB ...   (the run store: commands/StoreCommands.h)
//   zox --version
//
// This file builds the command line from the subcommands' registration functions (commands/), parses it and runs
// the subcommand named. The exit statuses are those of commands/Command.h.
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "commands/Command.h"
#include "commands/DumpCommand.h"
#include "commands/ReportCommand.h"
#include "commands/StoreCommands.h"

namespace {

// The subcommands, in the order the usage lists them.
zox::Command (*const kCommands[])(CLI::App&) = {zox::addReportCommand, zox::addStoreCommand,   zox::addDumpCommand,
                                                zox::addRunsCommand,   zox::addTriageCommand,  zox::addHistoryCommand,
                                                zox::addDiffCommand};

// The names of the commands joined for a sentence: "a and b", "a, b and c" (conjunction "or": "a or b").
std::string nameList(std::vector<zox::Command> const& commands, char const* conjunction) {
  std::string list;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (i > 0) list += i + 1 == commands.size() ? std::string(" ") + conjunction + " " : std::string(", ");
    list += commands[i].app->get_name();
  }
  return list;
}

bool named(std::vector<zox::Command> const& commands, std::string const& name) {
  for (zox::Command const& command : commands) {
    if (command.app->get_name() == name) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"zox: reports the diagnostics that the analysers left in their error files."};
  app.name("zox");
  app.require_subcommand(0, 1);
  app.footer(zox::kExitHelp);
  app.set_version_flag("--version", std::string("zox ") + ZOX_VERSION);
  std::vector<zox::Command> commands;
  for (auto const add : kCommands) commands.push_back(add(app));

  if (argc > 1 && argv[1][0] != '-' && !named(commands, argv[1])) {
    zox::complain(std::string("unknown subcommand '") + argv[1] + "' (the subcommands are " +
                  nameList(commands, "and") + ")");
    return zox::kExitUsage;
  }
  try {
    app.parse(argc, argv);
  } catch (CLI::CallForHelp const& e) {
    return app.exit(e);
  } catch (CLI::CallForAllHelp const& e) {
    return app.exit(e);
  } catch (CLI::CallForVersion const& e) {
    return app.exit(e);
  } catch (CLI::ParseError const& e) {
    zox::complain(e.what());
    std::cerr << "Run 'zox --help' or 'zox <command> --help' for the usage.\n";
    return zox::kExitUsage;
  }
  try {
    for (zox::Command const& command : commands) {
      if (command.app->parsed()) return command.run();
    }
  } catch (std::exception const& e) {
    zox::complain(std::string("internal failure: ") + e.what());
    return zox::kExitOutput;
  }
  zox::complain("a subcommand is required (" + nameList(commands, "or") + ")");
  std::cerr << "Run 'zox --help' for the usage.\n";
  return zox::kExitUsage;
}
