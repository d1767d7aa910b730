// ReportWriter: the output forms of a report (text, JSON, SARIF) and the pieces they share: where paths are shown
// from, severities, rule ids and fingerprints. Every form is written as the report is visited, file by file, into
// an OutputSink; no form builds a tree of the whole report. Every text of every form goes through the replacement
// rule of TextSafety.h first.
//
// Text: one line per record, "FILE:LINE:COL: SEVERITY: MESSAGE [LEVELNAME NUMBER]", the form that editors' and CI
// problem matchers read. SEVERITY is error, warning or note (the bands of severityOf), LEVELNAME and NUMBER are the
// message's own level name and number. A top-level record is followed by its sub-records (include, macro,
// instantiation and call chains, sub-message lists), depth first, each on a line of its own in the same form. A
// record without a location shows "<no location>" for FILE:LINE:COL. Suppressed and hidden diagnostics are left out
// unless showSuppressed is set; they are then marked at the end of their line ("[suppressed by comment]",
// "[suppressed by baseline]", "[hidden by pragma]", "[hidden in macro expansion]"). When a baseline is compared,
// top-level lines end in "[new]" or "[unchanged]", the absent diagnostics follow the files as lines of their own
// marked "[absent]", and a line "Compared with the baseline: N new, M unchanged, K absent" precedes the summary;
// with statistics their block comes before that. A closing summary line ends the report. Control characters and
// line breaks in any text are escaped, so a record never spans two lines.
//
// JSON (format version kJsonFormatVersion, described by the JSON Schema tools/zox/zox-report.schema.json): one
// document {"formatVersion", "tool": {"name", "version"}, "sourceRoot", "outputDirectory", "language",
// "messageFile", "messageTexts", "warnings", "failures": [{"source", "errorFile", "reason"}], "files": [{"path",
// "syntaxErrors", "diagnostics": [record...]}], "summary": {...}}. A record carries the fields of the client record
// ("language", "fileName", "line", "column", "messageNumber", "parameters", "flags", "subDiagnostics") and, derived
// from them, "ruleId", "levelName", "level" (null when levels are unknown), "severity", "message" (the formatted
// text) and "suppression" (the flag names); top-level records also carry "fingerprint" and "groupKey"
// (Fingerprints.h) and, when a baseline is compared, "baselineState". Then, when comparing, "absent" (the absent
// diagnostics) and "comparison" (the counts), and with statistics "statistics" (Statistics.h). JSON holds every
// selected diagnostic, suppressed or not.
//
// Paths: a path below the source root is shown relative to it in every form (SourceRoot.h); others are shown as
// they are.
//
// Identity: the rule id of a message is "M" and its number with at least four digits, with "-L<language>" when its
// language differs from the run's --language. Fingerprints and group keys: Fingerprints.h.
#ifndef VELK_TOOLS_ZOX_REPORTWRITER_H
#define VELK_TOOLS_ZOX_REPORTWRITER_H

#include <memory>
#include <string>
#include <vector>

#include "MessageCatalog.h"
#include "OutputSink.h"
#include "Report.h"
#include "Selection.h"
#include "SourceRoot.h"

namespace zox {

int const kJsonFormatVersion = 3;

struct WriterSettings {
  SourceRoot sourceRoot;  // paths are shown from it and sources read through it
  std::string outputDirectory;
  int language = 0;
  bool showSuppressed = false;
  std::vector<std::string> warnings;  // configuration warnings the run gave (shown in JSON and SARIF)
  Selection const* selection = nullptr;  // filters, baseline states and statistics; null when none
  std::string baselineFile;              // the baseline compared with, when there is one
  bool sarifAbsentResults = false;       // SARIF: the absent diagnostics as results of their own
  int failOnLevel = -1;                  // JUnit: the --fail-on-level gate, -1 when none is given
  std::vector<int> runLanguages;         // SARIF: one run per language, in this order; empty: one of language
  std::string helpUriTemplate;           // SARIF: the rules' help URIs (SarifHelp.h); empty: from the message file
};

// The names of the set flag bits: "suppressed-by-comment", "pragma-hidden", "suppressed-by-baseline",
// "macro-hidden", in bit order.
std::vector<std::string> flagNames(unsigned int flags);

// The severity band of a message level: "error" from 7 (and the undefined level 99), "warning" from 4, "note"
// below; "warning" when levels are unknown (kUnknownLevel). SARIF levels use the same bands.
char const* severityOf(int level);

// The rule id of a message (see above).
std::string ruleId(int language, int number, int runLanguage);

// The fingerprints a writer shows: those the preparer filled in, else computed from the file.
std::vector<Fingerprint> fingerprintsOf(FileReport const& file, WriterSettings const& settings);

// The state of the i-th diagnostic of a file; kNone when no baseline is compared.
BaselineState stateOf(FileReport const& file, std::size_t i);

// The line that closes the comparison in the text form: "Compared with the baseline: N new, M unchanged, K absent".
std::string comparisonLine(ComparisonCounts const& counts);

// The summary line that closes the text form (without a line feed).
std::string summaryLine(Summary const& summary, std::size_t failures);

// One output form. begin() is called after the report is loaded, file() for every file with diagnostics in order,
// end() when the summary is complete.
class FormWriter {
 public:
  virtual ~FormWriter() = default;
  virtual void begin(Report const& report) = 0;
  virtual void file(FileReport const& file) = 0;
  virtual void end(Report const& report) = 0;
  // Whether the form shows the fingerprints of the diagnostics (so that they must be computed).
  virtual bool showsFingerprints() const { return false; }
};

std::unique_ptr<FormWriter> makeTextWriter(OutputSink& out, MessageCatalog& catalog, WriterSettings const& settings);
std::unique_ptr<FormWriter> makeJsonWriter(OutputSink& out, MessageCatalog& catalog, WriterSettings const& settings);

}  // namespace zox

#endif
