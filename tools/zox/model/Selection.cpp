// Filtering, fingerprints, baseline states and statistics per file (see Selection.h).
#include "model/Selection.h"

#include <utility>

#include "model/Fingerprints.h"

using VELK::ZOXAPI::ZOXDiagnostic;

namespace zox {

// With no baseline there is nothing to compare, so newOnly is dropped; statistics are kept only
// when asked for, and are told when a baseline is compared.
Selection::Selection(MessageCatalog& catalog, SourceRoot sourceRoot, int runLanguage, Filters filters,
                     Baseline* baseline, bool newOnly, bool statistics)
    : m_catalog(catalog),
      m_sourceRoot(std::move(sourceRoot)),
      m_runLanguage(runLanguage),
      m_filters(std::move(filters)),
      m_baseline(baseline),
      m_newOnly(newOnly && baseline != nullptr) {
  if (statistics) {
    m_statistics.reset(new Statistics(runLanguage));
    if (baseline) m_statistics->setComparing();
  }
}

// Maps each renamed file's new path to its old one, so that prepare() can compare it under the
// path the baseline knows. Without a diff the map stays empty and changedLinesOnly is forced off.
void Selection::setChanges(UnifiedDiff const* diff, bool changedLinesOnly) {
  m_diff = diff;
  m_changedLinesOnly = diff && changedLinesOnly;
  m_oldPathOf.clear();
  if (!diff) return;
  for (auto const& rename : diff->renames()) m_oldPathOf[rename.second] = rename.first;
}

// Fingerprints are computed only when a baseline, shown fingerprints or reviews need them;
// otherwise file.fingerprints is left unchanged.
void Selection::fingerprint(FileReport& file) const {
  if (m_baseline || m_fingerprintsShown || m_reviews) file.fingerprints = computeFingerprints(file, m_sourceRoot, m_runLanguage);
}

void Selection::prepare(FileReport& file) {
  std::string const shownPath = m_sourceRoot.shown(file.path);
  // Computed before the filters, so that they do not depend on them.
  bool const withFingerprints = m_baseline || m_fingerprintsShown || m_reviews;
  std::vector<Fingerprint> fingerprints;
  if (withFingerprints) {
    // The fingerprinter's result is reused only when it holds one fingerprint per record; a
    // mismatch, such as 0 fingerprints for 5 records, computes them again here.
    if (file.fingerprints.size() == file.diagnostics.size()) {
      fingerprints = std::move(file.fingerprints);
    } else {
      fingerprints = computeFingerprints(file, m_sourceRoot, m_runLanguage);
    }
  }
  // The path filter is checked once per file; when it rejects the file, nothing is selected and
  // m_reported ends up with the path but no diagnostics.
  bool const pathSelected = m_filters.selectsPath(shownPath);
  // Indexes into file.diagnostics: fingerprints go by the original index i, while the baseline's
  // answer goes by the position s in selected.
  std::vector<std::size_t> selected;
  for (std::size_t i = 0; i < file.diagnostics.size(); ++i) {
    ZOXDiagnostic const* const d = file.diagnostics[i];
    if (pathSelected && m_filters.selectsMessage(d->messageNumber, m_catalog.lookup(*d).level)) selected.push_back(i);
  }
  std::vector<char> unchanged;
  if (m_baseline) {
    // A renamed file is compared under its old path, as the baseline knows it.
    auto const renamed = m_oldPathOf.find(shownPath);
    std::vector<Fingerprint> const byOldPath =
        renamed == m_oldPathOf.end() ? std::vector<Fingerprint>()
                                     : computeFingerprints(file, m_sourceRoot, m_runLanguage, renamed->second);
    // byOldPath is empty for a file that was not renamed, so the current fingerprints are used.
    std::vector<Fingerprint> const& identities = byOldPath.empty() ? fingerprints : byOldPath;
    std::vector<CurrentDiagnostic> current;
    current.reserve(selected.size());
    for (std::size_t i : selected) current.push_back({identities[i], file.diagnostics[i]->line});
    unchanged = m_baseline->match(current);
  }
  std::vector<ZOXDiagnostic*> kept;
  m_reported.path = file.path;
  m_reported.syntaxErrors = file.syntaxErrors;
  m_reported.diagnostics.clear();
  file.fingerprints.clear();
  for (std::size_t s = 0; s < selected.size(); ++s) {
    std::size_t const i = selected[s];
    ZOXDiagnostic* const d = file.diagnostics[i];
    // After the comparison, so that the unchanged lines around a change still say where its lines went.
    if (m_changedLinesOnly && !m_diff->added(shownPath, d->line)) continue;
    BaselineState state = BaselineState::kNone;
    if (m_baseline) {
      state = unchanged[s] ? BaselineState::kUnchanged : BaselineState::kNew;
      // Counted before the new-only skip, so fresh and unchanged cover every compared record,
      // including those left out.
      ++(state == BaselineState::kNew ? m_counts.fresh : m_counts.unchanged);
      if (m_newOnly && state != BaselineState::kNew) continue;
    }
    // Only a record with no flags set can be suppressed by review; the flag is set on the library
    // record itself, so the report's summary counts it as suppressed by review.
    if (m_reviews && d->flags == 0) {
      auto const review = m_reviews->find(fingerprints[i].value);
      if (review != m_reviews->end() && review->second.suppresses) d->flags |= kSuppressedByReview;
    }
    if (m_statistics) m_statistics->add(*d, shownPath, state, m_catalog);
    kept.push_back(d);
    ReportedDiagnostic reported;
    reported.record = d;
    reported.state = state;
    if (withFingerprints) {
      reported.fingerprint = fingerprints[i];
      // Rebuilt in step with kept, so fingerprints still line up with diagnostics after filtering.
      file.fingerprints.push_back(fingerprints[i]);
    }
    m_reported.diagnostics.push_back(reported);
  }
  file.diagnostics = std::move(kept);
}

// Runs after every file has been prepared: unmatched baseline records are counted absent when they
// pass the same filters and, with changedLinesOnly, sit on a removed line; with newOnly they are
// counted but not listed.
void Selection::finish() {
  if (!m_baseline) return;
  m_absent.clear();
  for (BaselineRecord const& record : m_baseline->unmatched(m_error)) {
    if (!m_filters.selectsPath(record.path)) continue;
    if (!m_filters.selectsMessage(record.messageNumber, m_catalog.lookup(record.messageNumber).level)) continue;
    if (m_changedLinesOnly && !m_diff->removed(record.path, record.line)) continue;
    ++m_counts.absent;
    if (!m_newOnly) m_absent.push_back(&record);
  }
  if (m_statistics && !m_newOnly) m_statistics->addAbsent(m_counts.absent);
}

}  // namespace zox
