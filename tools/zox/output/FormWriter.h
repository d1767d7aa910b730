// FormWriter: one output form of a report (text, JSON, SARIF, HTML, Code Climate, JUnit; one file per form in
// output/), and the settings every form reads. Every form is written as the report is visited, file by file, into an
// OutputSink; no form builds a tree of the whole report (JUnit and SARIF hold their written records until the end:
// JunitWriter.h, SarifWriter.h). Every text of every form goes through the replacement rule of TextSafety.h first.
//
// Paths: a path below the source root is shown relative to it in every form (SourceRoot.h); others are shown as
// they are. Rule ids and severities: model/Rules.h. Fingerprints and group keys: model/Fingerprints.h.
#ifndef VELK_TOOLS_ZOX_OUTPUT_FORMWRITER_H
#define VELK_TOOLS_ZOX_OUTPUT_FORMWRITER_H

#include <cstdint>
#include <string>
#include <vector>

#include "input/MessageCatalog.h"
#include "input/SourceRoot.h"
#include "model/Report.h"
#include "model/ReportedFile.h"
#include "model/Rules.h"
#include "model/Selection.h"
#include "output/OutputSink.h"

namespace zox {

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

// The name of the state of a diagnostic suppressed by review among the suppression names (JSON):
// "suppressed-by-review".
extern char const* const kSuppressedByReviewName;

// The review status of a fingerprint among the selection's reviews; null when there is none.
Review const* reviewOf(WriterSettings const& settings, std::uint64_t fingerprint);

// One output form. begin() is called after the report is loaded, file() for every file with diagnostics in order,
// end() when the summary is complete.
class FormWriter {
 public:
  virtual ~FormWriter() = default;
  virtual void begin(Report const& report) = 0;
  virtual void file(ReportedFile const& file) = 0;
  virtual void end(Report const& report) = 0;
  // Whether the form shows the fingerprints of the diagnostics (so that they must be computed).
  virtual bool showsFingerprints() const { return false; }
};

}  // namespace zox

#endif
