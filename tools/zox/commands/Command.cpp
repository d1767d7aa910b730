// What the subcommands share (see Command.h).
#include "commands/Command.h"

#include <iostream>

#include "output/TextSafety.h"

namespace zox {

// Shared usage text. It names each exit status by number, so it has to stay in step with the kExit
// constants in Command.h (0 is kExitDone through 4 is kExitOutput).
char const* const kExitHelp =
    "Exit status:\n"
    "  0  done\n"
    "  1  an active diagnostic reached the --fail-on-level level (evaluated on the error files that loaded and the\n"
    "     diagnostics the filters select; with --new-only on the new ones)\n"
    "  2  usage or configuration error (a damaged or foreign baseline, a malformed compilation database, an\n"
    "     --include pattern that matches no source or reported file, an --output that is one of the inputs\n"
    "     included); nothing is written\n"
    "  3  some error files were missing or unusable (and the --fail-on-level gate was not reached)\n"
    "  4  the output could not be written, or an internal failure\n"
    "\n"
    "Message texts and levels come from --msg-file FILE, else from the analyser's message file in the directory\n"
    "named by ZOCPPBIN (C++), else ZOCBIN (C). Without them diagnostics are reported with unknown texts and\n"
    "levels, and --fail-on-level is refused.";

// singleLine keeps the complaint on one line of standard error, even when a path or an error text
// carries a newline or another control character.
void complain(std::string const& text) { std::cerr << "zox: " << singleLine(text) << "\n"; }

}  // namespace zox
