// Command: what the subcommands of zox share: the exit statuses, how a command says what went wrong, and the shape
// of a command's registration.
//
// Each subcommand lives in commands/<Name>Command.h and .cpp and exposes one registration function,
//   Command addNameCommand(CLI::App& app);
// which adds the subcommand and its options to app and returns it with the function that runs it once the command
// line is parsed. zox.cpp lists the registration functions in one table, parses, and runs the command that was
// named. A command's run function turns its parsed options into a plan (or an error with its exit status), then
// runs the plan.
#ifndef VELK_TOOLS_ZOX_COMMANDS_COMMAND_H
#define VELK_TOOLS_ZOX_COMMANDS_COMMAND_H

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

namespace zox {

// Exit statuses (kExitHelp says when each is given).
int const kExitDone = 0;
int const kExitGate = 1;
int const kExitUsage = 2;
int const kExitLoad = 3;
int const kExitOutput = 4;

// The exit statuses and where message texts come from, for the usage of zox and of its report.
extern char const* const kExitHelp;

// Writes "zox: " and text on one line (control characters escaped) to standard error.
void complain(std::string const& text);

// A registered subcommand.
struct Command {
  CLI::App* app = nullptr;   // the subcommand, owned by the application it was added to
  std::function<int()> run;  // runs it with the options parsed into its variables; returns the exit status
};

}  // namespace zox

#endif
