// StoreCommandSupport: what the run store's subcommands share: their exit statuses, opening the store named by
// --db with its failures turned into a message and a status, the review statuses in force, the output file, and
// the texts of stored runs and diagnostics.
//
// Exit statuses (Command.h), as for zox report: 0 done; 2 bad input (an option, a database that cannot be reached or is
// not a run store, a run reference that names nothing, a name, tag or fingerprint the store refuses); 4 the output
// could not be written, or a statement of the database failed (a lost connection, a full disk, a lock waited for too
// long).
#ifndef VELK_TOOLS_ZOX_COMMANDS_STORECOMMANDSUPPORT_H
#define VELK_TOOLS_ZOX_COMMANDS_STORECOMMANDSUPPORT_H

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "commands/Command.h"
#include "output/FormWriter.h"
#include "output/JsonOutput.h"
#include "output/OutputSink.h"
#include "api/ZOXFiles.h"
#include "store/RunStore.h"

namespace zox {

// The exit status for a failure of the store: kExitOutput for StoreError::Kind::kFailed, else kExitUsage.
int storeErrorStatus(store::StoreError const& error);

// Opens the run store db names. Commands that only read pass create false, so that a mistyped SQLite path is an
// error rather than a new, empty store. Throws StoreError (see openRunStore()).
std::unique_ptr<store::RunStore> openStoreForCommand(std::string const& db, bool create);

// The review statuses in force that are not "unreviewed", by fingerprint.
using ReviewMap = std::map<std::string, store::TriageEntry>;
ReviewMap reviewStatuses(store::RunStore& store);

// The review status of a fingerprint in reviews; null when there is none.
store::TriageEntry const* reviewOf(ReviewMap const& reviews, std::string const& fingerprint);

// True when the diagnostic is suppressed by review: active in its run, and its fingerprint marked false-positive or
// intentional. Diagnostics suppressed or hidden in their run keep that state.
bool suppressedByReview(ReviewMap const& reviews, store::Diagnostic const& diagnostic);

// The output of a command: standard output, or the file named by --output, which is replaced only once the output
// is complete (VELK::ZOXAPI::ZOXReplacingFile), so a command that fails leaves the previous file as it was.
class CommandOutput {
 public:
  // Opens file (standard output when empty); false with the reason in error.
  bool open(std::string const& file, std::string& error);
  OutputSink& sink() { return *m_sink; }
  // Flushes and puts a complete file in place; false with the reason in error.
  bool finish(std::string& error);

 private:
  std::string m_file;
  std::unique_ptr<VELK::ZOXAPI::ZOXReplacingFile> m_replacing;
  std::unique_ptr<OutputSink> m_sink;
};

// "level N", or "level ?" for the unknown level.
std::string levelText(int level);

// The state of a stored diagnostic as the text form shows it: "active", "suppressed by comment", "suppressed by
// baseline", "hidden", or "suppressed by review" when review suppresses it.
std::string stateText(store::Diagnostic const& diagnostic, bool byReview);
std::string stateText(store::DiagnosticState state);

// A stored diagnostic on one line: "PATH:LINE:COLUMN: level N: MESSAGE [RULE]", each text with its controls
// escaped (TextSafety.h).
std::string diagnosticLine(store::Diagnostic const& diagnostic);

// A review status for the text form: "false-positive by AUTHOR at TIME: REASON", escaped.
std::string reviewText(store::TriageEntry const& entry);

// A run for the text form: "run ID (SERIES, tag TAG, TIME)".
std::string runText(store::StoredRun const& run);

// A stored run as a JSON object: id, series, tag (null for none), time, toolVersion, sourceRoot, language, counts
// {sources, loaded, files, syntaxErrors, failures, diagnostics, active, suppressedByComment, suppressedByBaseline,
// hidden}, previous (null for the first of its series), new, fixed.
void writeRunJson(JsonWriter& w, store::StoredRun const& run);

// A stored diagnostic's members (the caller opens and closes the object): fingerprint, fileName, line, column,
// ruleId, language, messageNumber, level (null when unknown), message, state ("suppressed-by-review" when byReview,
// else the stored state's name), parameters, subDiagnostics (as stored; an empty array when they are not JSON),
// and review {status, reason, author, time} when the fingerprint has a review status.
void writeDiagnosticJsonMembers(JsonWriter& w, store::Diagnostic const& diagnostic, store::TriageEntry const* review,
                                bool byReview);

}  // namespace zox

#endif
