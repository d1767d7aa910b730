// Selection: the step between loading a report and writing it. For each file it computes the fingerprints of all
// its top-level diagnostics (Fingerprints.h; so they do not depend on the filters) when something needs them (a
// baseline, or an output form that shows them: setFingerprintsShown), keeps those the filters select, classifies
// them against the baseline when one is given (Baseline::match, a file at a time: the filters select whole groups
// of equal diagnostics, since they go by path, rule and level), counts the statistics, and with newOnly keeps only
// the new ones. After the last file, finish() takes the baseline diagnostics that matched nothing and the filters
// select: the absent ones.
//
// A unified diff of the change (setChanges) narrows and maps the selection: with changedLinesOnly only the top-level
// diagnostics on lines the change added or changed (UnifiedDiff::added, by the shown path) are kept (after the
// comparison, which pairs every diagnostic the filters select, so that the lines around a change anchor it), and the
// absent ones only when their baseline line is one it removed or changed; and a file the diff renames is compared
// with the baseline's diagnostics of its old path (its fingerprints for the comparison are computed with the old
// path), so that they are unchanged rather than absent and new. The fingerprints shown are always the file's own.
//
// What the writers read of each file is reported(): one record per kept diagnostic with its fingerprint and state.
// The rest they read through WriterSettings::selection: absent(), counts() and statistics().
#ifndef VELK_TOOLS_ZOX_MODEL_SELECTION_H
#define VELK_TOOLS_ZOX_MODEL_SELECTION_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "input/Baseline.h"
#include "input/MessageCatalog.h"
#include "input/SourceRoot.h"
#include "input/UnifiedDiff.h"
#include "model/Filters.h"
#include "model/Report.h"
#include "model/ReportedFile.h"
#include "model/Statistics.h"

namespace zox {

struct ComparisonCounts {
  int fresh = 0;  // new
  int unchanged = 0;
  int absent = 0;
};

class Selection {
 public:
  // baseline may be null (no comparison); it must outlive the selection.
  Selection(MessageCatalog& catalog, SourceRoot sourceRoot, int runLanguage, Filters filters, Baseline* baseline,
            bool newOnly, bool statistics);

  // Whether the output shows the fingerprints (true unless set): when it does not and no baseline is compared,
  // prepare() leaves FileReport::fingerprints empty.
  void setFingerprintsShown(bool shown) { m_fingerprintsShown = shown; }
  // Review statuses to apply (null: none): prepare() marks each kept active diagnostic whose status suppresses it
  // with kSuppressedByReview. They must outlive the selection; fingerprints are then computed.
  void setReviews(Reviews const* reviews) {
    m_reviews = reviews;
    if (m_statistics && reviews) m_statistics->setReviewing();
  }
  Reviews const* reviews() const { return m_reviews; }

  // The change's diff (null: none), which must outlive the selection; see above. Called before the first file.
  void setChanges(UnifiedDiff const* diff, bool changedLinesOnly);

  // The fingerprinter of Report::setFingerprinter: fills in file.fingerprints (all top-level diagnostics, before
  // any filter) when something needs them. Reads only the file, its source and settings fixed at construction, so
  // it may run on another thread than prepare().
  void fingerprint(FileReport& file) const;
  // The preparer of Report::setPreparer. Takes the fingerprints the fingerprinter filled in, else computes them;
  // leaves in file.diagnostics only the diagnostics the filters (and newOnly) keep, and makes reported().
  void prepare(FileReport& file);
  // The file prepare() saw last, as the writers read it. The Report calls the preparer and then the visitor of each
  // file on one thread, one file at a time, so the visitor of a file finds it here.
  ReportedFile const& reported() const { return m_reported; }
  // Called once after the last file. When the absent diagnostics cannot be taken from the baseline, error() says
  // why (the comparison is then incomplete).
  void finish();
  std::string const& error() const { return m_error; }

  bool comparing() const { return m_baseline != nullptr; }
  bool newOnly() const { return m_newOnly; }
  ComparisonCounts const& counts() const { return m_counts; }
  // The absent diagnostics to show (none with newOnly), ordered by path and line; valid after finish().
  std::vector<BaselineRecord const*> const& absent() const { return m_absent; }
  // Null unless statistics were asked for.
  Statistics const* statistics() const { return m_statistics.get(); }

 private:
  MessageCatalog& m_catalog;
  SourceRoot m_sourceRoot;
  int m_runLanguage;
  Filters m_filters;
  Baseline* m_baseline;
  bool m_newOnly;
  bool m_fingerprintsShown = true;
  Reviews const* m_reviews = nullptr;
  UnifiedDiff const* m_diff = nullptr;
  bool m_changedLinesOnly = false;
  std::map<std::string, std::string> m_oldPathOf;  // new path -> old path of the diff's renames
  std::unique_ptr<Statistics> m_statistics;
  ComparisonCounts m_counts;
  std::vector<BaselineRecord const*> m_absent;
  std::string m_error;
  ReportedFile m_reported;
};

}  // namespace zox

#endif
