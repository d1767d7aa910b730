// zox dump ERRORFILE...: every record of error files in readable form (output/Dump.h), one file after the other,
// separated by an empty line. Exit status 3 when a file cannot be read (the others are still dumped), 4 when the
// output cannot be written.
#ifndef VELK_TOOLS_ZOX_COMMANDS_DUMPCOMMAND_H
#define VELK_TOOLS_ZOX_COMMANDS_DUMPCOMMAND_H

#include <string>
#include <vector>

#include "commands/Command.h"

namespace zox {

// Adds the dump subcommand to app.
Command addDumpCommand(CLI::App& app);

// Dumps the files to standard output; returns the exit status.
int runDump(std::vector<std::string> const& files);

}  // namespace zox

#endif
