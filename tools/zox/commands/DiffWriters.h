// DiffWriters: the output forms of zox diff, each written as the comparison is visited (one diagnostic at a time,
// nothing of the runs held), the counts at the end.
//
//   text   one line a diagnostic: "PATH:LINE:COLUMN: level N: MESSAGE [RULE] [CHANGE]", then its state when it is
//          not active ("[suppressed by comment]", "[suppressed by review]", ...) and its review status; a last line
//          "Compared RUN_A with RUN_B: N new, M unchanged, K fixed" with, when any, the counts suppressed by review.
//   json   {"from": run, "to": run, "newOnly", "fixedOnly", "diagnostics": [{"change", ...}], "counts": {"new",
//          "unchanged", "fixed", "suppressedByReview": {"new", "unchanged", "fixed"}}} (members of
//          StoreCommandSupport.h).
//   sarif  SARIF 2.1.0, one run: each shown diagnostic a result with its rule, level, message, location (relative
//          to SRCROOT, the later run's source root), partialFingerprints["zoxDiagnostic/v2"] and baselineState
//          ("new", "unchanged", or "absent" for fixed ones); stored suppressions as in the report's SARIF form, and a
//          diagnostic suppressed by review gets an "external" suppression whose justification is the review's
//          reason (its status, author and time in the suppression's properties). The run's properties hold
//          "comparison" (the two runs and the counts).
//   html   one self-contained page without script: the two runs, the counts, and a table (id "diagnostics") of
//          the shown diagnostics with their change, state and review status.
#ifndef VELK_TOOLS_ZOX_COMMANDS_DIFFWRITERS_H
#define VELK_TOOLS_ZOX_COMMANDS_DIFFWRITERS_H

#include <memory>
#include <string>

#include "output/OutputSink.h"
#include "store/RunRecords.h"

namespace zox {

// Counts per change (indexed by store::Change): all, and those suppressed by review.
struct DiffTally {
  long long all[3] = {0, 0, 0};
  long long byReview[3] = {0, 0, 0};
};

class DiffWriter {
 public:
  virtual ~DiffWriter() = default;
  virtual void begin(store::StoredRun const& from, store::StoredRun const& to, bool newOnly, bool fixedOnly) = 0;
  // A diagnostic shown; review is its review status (null for none), byReview whether it suppresses it.
  virtual void diagnostic(store::Change change, store::Diagnostic const& d, store::TriageEntry const* review,
                          bool byReview) = 0;
  // The complete counts, also of the diagnostics not shown.
  virtual void end(DiffTally const& tally) = 0;
};

// format is one of "text", "json", "sarif", "html".
std::unique_ptr<DiffWriter> makeDiffWriter(std::string const& format, OutputSink& out);

}  // namespace zox

#endif
