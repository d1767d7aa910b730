// ReportedFile: what the output forms read of one file of a report: the diagnostics it reports, each one record that
// holds the library's client record, its fingerprint and how it compares with a baseline. Plain data: the writers
// read it; Selection (Selection.h) fills it in from the records the report loaded.
#ifndef VELK_TOOLS_ZOX_MODEL_REPORTEDFILE_H
#define VELK_TOOLS_ZOX_MODEL_REPORTEDFILE_H

#include <cstdint>
#include <string>
#include <vector>

#include "api/ZOX.h"

namespace zox {

// How a diagnostic compares with a baseline report: kNone when no baseline is compared, kNew when no diagnostic of
// the baseline is paired with it, kUnchanged when one is (Baseline.h); kAbsent is a baseline diagnostic that is
// paired with none now.
enum class BaselineState { kNone, kNew, kUnchanged, kAbsent };

// The SARIF and JSON name of a state: "new", "unchanged", "absent"; "" for kNone.
char const* baselineStateName(BaselineState state);

// The identity of a top-level diagnostic that comparisons go by (computed by Fingerprints.h, which says how).
struct Fingerprint {
  std::uint64_t value = 0;    // the fingerprint the report shows
  std::uint64_t group = 0;    // shared by equal diagnostics (same path, rule and parameters)
  std::uint64_t legacy = 0;   // the fingerprint of format version 2, for baselines of that version
  std::uint64_t lineKey = 0;  // with lineText: what value is made from, before the occurrence
  bool lineText = false;      // value holds the text of the diagnostic's source line
};

// One reported top-level diagnostic.
struct ReportedDiagnostic {
  VELK::ZOXAPI::ZOXDiagnostic const* record = nullptr;  // owned by the Report, valid during the visit only
  Fingerprint fingerprint;  // all zero when neither the output form nor a comparison needs it
  BaselineState state = BaselineState::kNone;
};

// The reported diagnostics of one file, ordered by line, column and message number.
struct ReportedFile {
  std::string path;  // the file name as the results interface gives it (absolute as the analyser wrote it)
  int syntaxErrors = 0;  // hard errors kept for the translation unit whose main file this is
  std::vector<ReportedDiagnostic> diagnostics;
};

}  // namespace zox

#endif
