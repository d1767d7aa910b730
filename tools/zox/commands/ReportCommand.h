// zox report: loads the error files of the given sources and writes their diagnostics in one output form (text,
// JSON, SARIF, HTML, Code Climate JSON or JUnit XML), compared with a baseline, filtered and with statistics as asked. The exit statuses are those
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

// Adds the store subcommand: zox store --db DB --run NAME [--tag TAG] with the options of report that say what to
// load. It loads as report does and stores the run whole (StoredRunInput.h) instead of writing it, then prints the
// stored run's id and counts with new and fixed against the previous run of its series. Exit statuses as for
// report: 2 for a store that cannot be used or a name or tag it refuses (nothing stored), 3 when error files did
// not load (the run is stored, with them), 4 when storing fails.
Command addStoreCommand(CLI::App& app);

// Runs a plan: loads, checks what needs the loaded results, writes the report; returns the exit status.
int runReport(ReportPlan& plan);

}  // namespace zox

#endif
