// zox report: loads the error files of the given sources and writes their diagnostics in one output form (text,
// JSON, SARIF or HTML), compared with a baseline, filtered and with statistics as asked. The exit statuses are those
// of Command.h: 1 when an active diagnostic reached the --fail-on-level level (evaluated on the error files that
// loaded, on the diagnostics the filters select, and with --new-only on the new ones); 2 a usage or configuration
// error, found before anything is written; 3 some error files were missing or unusable and the gate was not
// reached; 4 the output could not be written, or an internal failure.
#ifndef VELK_TOOLS_ZOX_COMMANDS_REPORTCOMMAND_H
#define VELK_TOOLS_ZOX_COMMANDS_REPORTCOMMAND_H

#include "commands/Command.h"
#include "commands/ReportPlan.h"

namespace zox {

// Adds the report subcommand and its options to app.
Command addReportCommand(CLI::App& app);

// Runs a plan: loads, checks what needs the loaded results, writes the report; returns the exit status.
int runReport(ReportPlan& plan);

}  // namespace zox

#endif
