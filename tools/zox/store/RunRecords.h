// RunRecords: the plain records that the run store takes and gives back: a run, its diagnostics, the error files it
// could not load, comparisons between runs, review statuses (triage) and the history of a series.
//
// Texts. Everything that comes from outside (paths, messages, parameters, sub-diagnostics, the source root, error
// files and their reasons, triage reasons and authors) is kept byte for byte, whatever its encoding: the store
// writes such texts as binary values (SQLite BLOB, PostgreSQL bytea), so bytes that are not UTF-8, controls and NUL
// come back exactly as given, and they sort byte by byte in both engines. The texts that identify things (series
// names, tags, fingerprints, rule ids, the tool version) are text columns and must be UTF-8 without control
// characters; the store refuses others (RunReference.h gives the rules for names and tags).
//
// Times are milliseconds since 1970-01-01 00:00 UTC.
#ifndef VELK_TOOLS_ZOX_STORE_RUNRECORDS_H
#define VELK_TOOLS_ZOX_STORE_RUNRECORDS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zox::store {

// The level of a diagnostic whose message level is not known (no message file).
int const kUnknownLevel = -1;

// How a top-level diagnostic stood in its run. Every diagnostic has exactly one state; a diagnostic both suppressed
// and hidden is suppressed (the order of the names below).
enum class DiagnosticState { kActive, kSuppressedByComment, kSuppressedByBaseline, kHidden };

// The stored name of a state: "active", "suppressed-by-comment", "suppressed-by-baseline", "hidden".
char const* diagnosticStateName(DiagnosticState state);
// The state of a stored name; false when it is none.
bool parseDiagnosticState(std::string_view name, DiagnosticState& state);

// The review status of a fingerprint. False positives and intentional diagnostics are suppressed by review.
enum class TriageStatus { kUnreviewed, kFalsePositive, kIntentional, kConfirmed };

// The name of a status: "unreviewed", "false-positive", "intentional", "confirmed".
char const* triageStatusName(TriageStatus status);
// The status of a name; false when it is none.
bool parseTriageStatus(std::string_view name, TriageStatus& status);
// True for false-positive and intentional.
bool suppressesByReview(TriageStatus status);

// A source file whose error file could not be used in a run.
struct RunFailure {
  std::string source;
  std::string errorFile;
  std::string reason;
};

// What is known of a run when storing it begins.
struct RunInfo {
  std::string series;       // the series (run name) it belongs to: "main", "pr-1234"
  std::string tag;          // a commit id, say; empty for none
  std::int64_t timeMs = 0;  // 0: the store takes the current time
  std::string toolVersion;
  std::string sourceRoot;
  int language = 0;
  std::vector<RunFailure> failures;
};

// The counts the caller knows when a run is complete (from its report's summary).
struct RunInputCounts {
  std::int64_t sources = 0;  // source files given
  std::int64_t loaded = 0;   // of which the error file was loaded
  std::int64_t files = 0;    // files with diagnostics
  std::int64_t syntaxErrors = 0;
};

// The counts of a stored run: those the caller gave, and those the store counted from what it stored.
struct RunCounts {
  std::int64_t sources = 0;
  std::int64_t loaded = 0;
  std::int64_t files = 0;
  std::int64_t syntaxErrors = 0;
  std::int64_t failures = 0;     // error files that did not load
  std::int64_t diagnostics = 0;  // top-level diagnostics stored
  std::int64_t active = 0;
  std::int64_t suppressedByComment = 0;
  std::int64_t suppressedByBaseline = 0;
  std::int64_t hidden = 0;
};

// A stored run.
struct StoredRun {
  std::int64_t id = 0;
  std::string series;
  std::string tag;  // empty for none
  std::int64_t timeMs = 0;
  std::string toolVersion;
  std::string sourceRoot;
  int language = 0;
  RunCounts counts;
  // The run of the same series stored just before it (0 for the first of its series), and how many of its
  // diagnostics are new against that run and how many of that run's are gone (fixed).
  std::int64_t previousId = 0;
  std::int64_t fresh = 0;
  std::int64_t fixed = 0;
};

// One top-level diagnostic of a run.
struct Diagnostic {
  std::string fingerprint;  // identifies the diagnostic across runs
  std::string path;         // as shown (relative to the run's source root when below it)
  int line = 0;
  int column = 0;
  std::string ruleId;
  int language = 0;
  int messageNumber = 0;
  int level = kUnknownLevel;
  std::string message;  // the formatted text
  DiagnosticState state = DiagnosticState::kActive;
  unsigned int flags = 0;  // the suppression flag bits of the client record
  std::vector<std::string> parameters;
  std::string subDiagnostics;  // JSON text, as the JSON form of the report holds them
};

// How many diagnostics of a run have a level and a state.
struct LevelStateCount {
  int level = kUnknownLevel;
  DiagnosticState state = DiagnosticState::kActive;
  std::int64_t count = 0;
};

// How a diagnostic compares between two runs: new in the later one, in both, or only in the earlier one (fixed).
enum class Change { kNew, kUnchanged, kFixed };

// The name of a change: "new", "unchanged", "fixed".
char const* changeName(Change change);

struct DiffCounts {
  std::int64_t fresh = 0;
  std::int64_t unchanged = 0;
  std::int64_t fixed = 0;
};

// A review status as set at one time.
struct TriageEntry {
  std::string fingerprint;
  TriageStatus status = TriageStatus::kUnreviewed;
  std::string reason;
  std::string author;
  std::int64_t timeMs = 0;
};

// One run of a series in its history, with its diagnostics counted per level and state (ordered by level, then
// state).
struct HistoryRun {
  StoredRun run;
  std::vector<LevelStateCount> counts;
};

// A diagnostic across the runs of a series: the run it was first seen in, the last one it was seen in, and the
// run after that in which it was gone (0 while the latest run still has it). presentIn counts the runs that have it;
// fewer than the runs from firstSeen to lastSeen means it went and came back.
struct FingerprintSpan {
  std::string fingerprint;
  int occurrence = 0;  // >0 only when a run holds the same fingerprint more than once (matched in storing order)
  std::int64_t firstSeen = 0;
  std::int64_t lastSeen = 0;
  std::int64_t gone = 0;
  std::int64_t presentIn = 0;
  Diagnostic last;  // as it was in lastSeen
};

// "YYYY-MM-DDTHH:MM:SS.mmmZ" (UTC) for a time in milliseconds.
std::string formatTime(std::int64_t timeMs);

// The current time in milliseconds.
std::int64_t currentTimeMs();

// The stored form of a parameter list: each parameter as its length in decimal digits, ':' and its bytes, one after
// the other ("1:a2:bc" for "a", "bc"; "" for none).
std::string encodeParameters(std::vector<std::string> const& parameters);
// Decodes that form into parameters; false when the bytes are not one (nothing is trusted: every length is checked
// against what remains).
bool decodeParameters(std::string_view bytes, std::vector<std::string>& parameters);

}  // namespace zox::store

#endif
