// Suppression matching; see M_SuppressionCollection.h.
#include "suppression/M_SuppressionCollection.h"

#include <algorithm>
#include <iterator>

#include "suppression/M_MessageKey.h"

namespace {

// Implements suppression matching. processSuppressionRecord appends entries to a flat vector, and
// every query calls prepare() first, which sorts and groups the entries added since the last
// grouping into per-file groups ordered by file; a group with more than kScanLimit entries also
// gets interval indices. A query then walks its location up the include chain, finds each file's
// group by binary search (the last answer is cached), and asks the group's indices or scans its
// entries. The cached group pointer points into m_groups, so anything that changes or moves
// m_groups must clear m_lastValid. The inspection methods copy and sort on each call and do not
// need the grouping.
bool fileLess(M_SuppressionCollection::Entry const& a, M_SuppressionCollection::Entry const& b) {
  return a.file() < b.file();
}

// Sorts v and removes repeats.
template <class T>
void sortUnique(std::vector<T>& v) {
  // std::unique drops only adjacent repeats, so the sort must come first.
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

// Zeroing the table sizes makes isSuppressed return false before grouping. Clearing m_groups would
// leave m_lastGroup dangling, hence m_lastValid is cleared as well.
void M_SuppressionCollection::reset() {
  m_lastValid = false;
  m_entries.clear();
  m_grouped = 0;
  m_groups.clear();
  m_indices.clear();
  m_bareRegions.clear();
  m_namedFiles.clear();
  m_commentTable.m_size = 0;
  m_baselineTable.m_size = 0;
  m_thirdTable.m_size = 0;
}

// Grouping happens before the shrink so the shrink also trims what the grouping built.
// shrink_to_fit may reallocate m_groups, which would invalidate the cached group pointer.
void M_SuppressionCollection::compact() {
  prepare();
  m_entries.shrink_to_fit();
  m_groups.shrink_to_fit();
  m_lastValid = false;  // the groups may have moved
}

void M_SuppressionCollection::addFilename(U_Filename const& file) {
  // Keeps m_namedFiles sorted and free of repeats: a file already present is not inserted again.
  auto const at = std::lower_bound(m_namedFiles.begin(), m_namedFiles.end(), file);
  if (at == m_namedFiles.end() || !(*at == file)) m_namedFiles.insert(at, file);
}

void M_SuppressionCollection::processSuppressionRecord(U_BPtr<M_SuppressionRecord> const& record) {
  if (!record.isSet()) return;
  unsigned int const kind = record->getKind();
  if (!M_isSuppressingKind(kind)) return;
  U_Location const& start = record->getStartLocation();
  U_Location const& end = record->getEndLocation();
  // Without a file the record cannot be placed; no diagnostic location without a file is ever searched either.
  if (!start.hasData()) return;

  U_Filename const& file = start.getFilename();
  // Without an end location the region is the start point alone, e.g. a start at (10, 4) gives
  // (10, 4)..(10, 4).
  Range range(std::make_pair(start.getLine(), start.getColumn()), std::make_pair(start.getLine(), start.getColumn()));
  if (end.hasData()) range.second = std::make_pair(end.getLine(), end.getColumn());

  M_MessageKey key;
  key.constructFromString(record->getMessages());
  // A record with no message ranges goes to m_bareRegions and into no table, so it never
  // suppresses but still shows in startFiles and locationRanges.
  if (key.size() == 0) {
    m_bareRegions.emplace_back(file, range);
    return;
  }
  // One entry per message range: ranges 1..5 and 9..9 give two entries, and the record's table
  // count grows by 2.
  for (M_MessageKey::Range const& r : key) m_entries.push_back(Entry{r, range, record});
  (kind == M_SUPPRESSION_COMMENT ? m_commentTable : m_baselineTable).m_size += key.size();
}

void M_SuppressionCollection::regroup() const {
  // Entries come mostly in file order already (the history enters them file by file): sort only when they are not,
  // then merge the new entries behind the grouped ones. The order within a file does not matter to any answer.
  Entries::iterator const fresh = m_entries.begin() + static_cast<std::ptrdiff_t>(m_grouped);
  // Only the tail entered since the last grouping is sorted; the grouped prefix is already in file
  // order.
  if (!std::is_sorted(fresh, m_entries.end(), fileLess)) std::sort(fresh, m_entries.end(), fileLess);
  // A merge is needed only when the tail's first file orders before the prefix's last file. For
  // prefix files a, b and tail files b, c the plain concatenation is already in order; a tail
  // starting with a forces the merge.
  if (fresh != m_entries.begin() && fileLess(*fresh, *(fresh - 1))) {
    Entries merged;
    merged.reserve(m_entries.size());
    std::merge(std::make_move_iterator(m_entries.begin()), std::make_move_iterator(fresh),
               std::make_move_iterator(fresh), std::make_move_iterator(m_entries.end()), std::back_inserter(merged),
               fileLess);
    m_entries.swap(merged);
  }
  // Everything is grouped now, so prepare() does nothing until the next entry arrives.
  m_grouped = m_entries.size();

  // The groups are rebuilt below, so the cached group pointer is no longer valid.
  m_lastValid = false;
  m_groups.clear();
  m_indices.clear();
  // Group bounds are 32-bit; a collection never holds 4 billion entries (each is tens of bytes).
  for (std::size_t begin = 0; begin < m_entries.size();) {
    std::size_t end = begin + 1;
    U_Filename const& file = m_entries[begin].file();
    while (end < m_entries.size() && m_entries[end].file() == file) ++end;
    FileGroup group{file, std::uint32_t(begin), std::uint32_t(end), -1};
    // A file with 9 entries gets interval indices; one with 8 is scanned.
    if (end - begin > kScanLimit) {
      group.indices = std::int32_t(m_indices.size());
      m_indices.emplace_back();
      Indices& indices = m_indices.back();
      for (std::size_t i = begin; i < end; ++i) {
        Entry const& e = m_entries[i];
        // Only kinds 1 and 2 are ever entered, so every entry that is not a comment entry goes to
        // the baseline index.
        M_SuppressionIndex& index = e.record->getKind() == M_SUPPRESSION_COMMENT ? indices.comment : indices.baseline;
        index.add(e.messages.first, e.messages.second, e.range);
      }
    }
    m_groups.push_back(group);
    begin = end;
  }
}

// The binary search relies on m_groups being in file order, which regroup guarantees. A miss is
// cached too, as a null group.
M_SuppressionCollection::FileGroup const* M_SuppressionCollection::groupOf(U_Filename const& file) const {
  if (!m_lastValid || !(m_lastFile == file)) {
    auto const g = std::lower_bound(m_groups.begin(), m_groups.end(), file,
                                    [](FileGroup const& group, U_Filename const& f) { return group.file < f; });
    m_lastFile = file;
    m_lastGroup = g != m_groups.end() && g->file == file ? &*g : nullptr;
    m_lastValid = true;
  }
  return m_lastGroup;
}

// Both ends of the message range are inclusive: range (5, 9) matches 5 and 9 but not 10.
bool M_SuppressionCollection::entryMatches(Entry const& e, int message, int line, int column, bool exactStart) {
  if (e.messages.first > message || message > e.messages.second) return false;
  return exactStart ? M_matchesBaselineRule(e.range, line, column) : M_matchesCommentRule(e.range, line, column);
}

bool M_SuppressionCollection::groupMatches(FileGroup const& group, unsigned int kind, int message, int line,
                                           int column, bool exactStart) const {
  // The indices are used only when the kind and the rule agree; any other pairing, such as the
  // comment table searched by the baseline rule, falls through to the scan.
  if (group.indices >= 0) {
    Indices const& indices = m_indices[std::size_t(group.indices)];
    if (kind == M_SUPPRESSION_COMMENT && !exactStart) return indices.comment.matches(message, line, column);
    if (kind == M_SUPPRESSION_BASELINE && exactStart) return indices.baseline.matches(message, line, column);
  }
  for (std::size_t i = group.begin; i < group.end; ++i) {
    Entry const& e = m_entries[i];
    if (entryMatches(e, message, line, column, exactStart) && e.record->getKind() == kind) return true;
  }
  return false;
}

bool M_SuppressionCollection::isSuppressed(Table const& table, int message, U_Location location,
                                           bool exactStart) const {
  // The empty check comes before prepare(), so a search of an empty table, such as the third
  // table, never triggers a regroup.
  if (table.empty()) return false;
  prepare();
  // The location is taken by value so the loop can step it up the include chain. The walk ends at
  // the first location without data.
  for (; location.hasData(); location = location.getInclLocation()) {
    FileGroup const* group = groupOf(location.getFilename());
    if (group && groupMatches(*group, table.m_kind, message, location.getLine(), location.getColumn(), exactStart)) {
      return true;
    }
  }
  return false;
}

M_SuppressionCollection::Flags M_SuppressionCollection::suppressionFlags(int message, U_Location location) const {
  Flags flags;
  prepare();
  // The walk stops early once both flags are set. Unlike isSuppressed, there is no empty-table
  // shortcut here.
  for (; location.hasData() && !(flags.byComment && flags.byBaseline); location = location.getInclLocation()) {
    FileGroup const* group = groupOf(location.getFilename());
    if (group == nullptr) continue;
    int const line = location.getLine(), column = location.getColumn();
    if (group->indices >= 0) {
      Indices const& indices = m_indices[std::size_t(group->indices)];
      // An indexed group asks each index only for a flag that is still unset.
      if (!flags.byComment) flags.byComment = indices.comment.matches(message, line, column);
      if (!flags.byBaseline) flags.byBaseline = indices.baseline.matches(message, line, column);
      continue;
    }
    // One scan answers both rules.
    for (std::size_t i = group->begin; i < group->end; ++i) {
      Entry const& e = m_entries[i];
      if (e.messages.first > message || message > e.messages.second) continue;
      // Each entry is judged by the rule of its own kind; as in regroup, any entry that is not a
      // comment entry is a baseline entry.
      if (e.record->getKind() == M_SUPPRESSION_COMMENT) {
        flags.byComment = flags.byComment || M_matchesCommentRule(e.range, line, column);
      } else {
        flags.byBaseline = flags.byBaseline || M_matchesBaselineRule(e.range, line, column);
      }
    }
  }
  return flags;
}

M_SuppressionCollection::Flags M_SuppressionCollection::suppressionFlags(U_BPtr<M_Diagnostic> const& diagnostic) const {
  if (!diagnostic.isSet() || diagnostic->hardError) return Flags();
  return suppressionFlags(diagnostic->msgId, diagnostic->location);
}

bool M_SuppressionCollection::isSuppressedByComment(int message, U_Location const& location) const {
  return isSuppressed(m_commentTable, message, location, false);
}

bool M_SuppressionCollection::isSuppressedByBaseline(int message, U_Location const& location) const {
  return isSuppressed(m_baselineTable, message, location, true);
}

bool M_SuppressionCollection::isSuppressedByComment(U_BPtr<M_Diagnostic> const& diagnostic) const {
  if (!diagnostic.isSet() || diagnostic->hardError) return false;
  return isSuppressedByComment(diagnostic->msgId, diagnostic->location);
}

bool M_SuppressionCollection::isSuppressedByBaseline(U_BPtr<M_Diagnostic> const& diagnostic) const {
  if (!diagnostic.isSet() || diagnostic->hardError) return false;
  return isSuppressedByBaseline(diagnostic->msgId, diagnostic->location);
}

bool M_SuppressionCollection::isSuppressed(U_BPtr<M_Diagnostic> const& diagnostic) const {
  return isSuppressedByComment(diagnostic) || isSuppressedByBaseline(diagnostic);
}

M_SuppressionRecordSet M_SuppressionCollection::suppressedBy(int message, U_Location const& location,
                                                             bool includeBaseline) const {
  M_SuppressionRecordSet result;
  prepare();
  for (U_Location loc = location; loc.hasData(); loc = loc.getInclLocation()) {
    FileGroup const* group = groupOf(loc.getFilename());
    if (group == nullptr) continue;
    // The scan runs even for indexed groups, because the indices answer yes or no but cannot name
    // the records. Each entry is judged by its own kind's rule.
    for (std::size_t i = group->begin; i < group->end; ++i) {
      Entry const& e = m_entries[i];
      unsigned int const kind = e.record->getKind();
      bool const baseline = kind == M_SUPPRESSION_BASELINE;
      if ((baseline && !includeBaseline) || !entryMatches(e, message, loc.getLine(), loc.getColumn(), baseline)) {
        continue;
      }
      // The set orders records by address, so a record matched at several levels of the chain, or
      // through two of its message ranges, appears once.
      result.insert(e.record);
    }
  }
  return result;
}

M_SuppressionRecordSet M_SuppressionCollection::suppressedBy(U_BPtr<M_Diagnostic> const& diagnostic,
                                                             bool includeBaseline) const {
  if (!diagnostic.isSet() || diagnostic->hardError) return M_SuppressionRecordSet();
  return suppressedBy(diagnostic->msgId, diagnostic->location, includeBaseline);
}

std::vector<M_SuppressionCollection::MessageRange> M_SuppressionCollection::messageKeys() const {
  std::vector<MessageRange> keys;
  // Built from the entries alone, so bare regions contribute no message range.
  for (Entry const& e : m_entries) keys.push_back(e.messages);
  sortUnique(keys);
  return keys;
}

std::vector<U_Filename> M_SuppressionCollection::startFiles() const {
  std::vector<U_Filename> files(m_namedFiles);
  // Union of addFilename's files, the entries' files and the bare regions' files.
  for (Entry const& e : m_entries) files.push_back(e.file());
  for (FileRange const& r : m_bareRegions) files.push_back(r.first);
  sortUnique(files);
  return files;
}

std::vector<M_SuppressionCollection::FileRange> M_SuppressionCollection::locationRanges() const {
  std::vector<FileRange> ranges(m_bareRegions);
  for (Entry const& e : m_entries) ranges.emplace_back(e.file(), e.range);
  sortUnique(ranges);
  return ranges;
}
