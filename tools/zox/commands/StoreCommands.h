// StoreCommands: the subcommands of zox that only read or triage a run store (store/RunStore.h): runs, triage, history
// and diff (zox store is a form of zox report: ReportCommand.h). Each registration function adds its subcommand and
// options to the CLI11 app and returns it with the function that runs it (Command.h); that function returns the
// exit status (StoreCommandSupport.h) and reports every failure on standard error itself.
#ifndef VELK_TOOLS_ZOX_COMMANDS_STORECOMMANDS_H
#define VELK_TOOLS_ZOX_COMMANDS_STORECOMMANDS_H

#include "commands/Command.h"

namespace zox {

// zox runs --db DB [--run NAME] [--format text|json]
Command addRunsCommand(CLI::App& app);
// zox triage --db DB FINGERPRINT... --status STATUS --reason TEXT [--author NAME]
Command addTriageCommand(CLI::App& app);
// zox history --db DB --run NAME [--format text|json|html] [--output FILE]
Command addHistoryCommand(CLI::App& app);
// zox diff --db DB RUN_A RUN_B [--format text|json|sarif|html] [--new-only|--fixed-only]
Command addDiffCommand(CLI::App& app);

}  // namespace zox

#endif
