// Suppression matching; see M_SuppressionCollection.h.
#include "suppression/M_SuppressionCollection.h"

#include "suppression/M_MessageKey.h"

bool M_SuppressionCollection::mlrCompare::operator()(TableEntry p, TableEntry q) const {
  if (MessageKeyComp()(*p->first, *q->first)) return true;
  if (p->first != q->first) return false;
  FileRangePos const& a = p->second;
  FileRangePos const& b = q->second;
  if (a->first != b->first) return filenameCompare()(a->first, b->first);
  return locationRangeCompare()(a->second, b->second);
}

void M_SuppressionCollection::reset() {
  m_lastValid = false;
  // Dependants first: later members hold positions in earlier ones.
  m_byFile.clear();
  m_recordIndex.clear();
  m_commentTable.clear();
  m_baselineTable.clear();
  m_thirdTable.clear();
  m_rangeIndex.clear();
  m_fileRanges.clear();
  m_locationRanges.clear();
  m_startFiles.clear();
  m_messageKeys.clear();
}

void M_SuppressionCollection::processSuppressionRecord(U_BPtr<M_SuppressionRecord> const& record) {
  if (!record.isSet()) return;
  unsigned int const kind = record->getKind();
  if (!M_isSuppressingKind(kind)) return;
  U_Location const& start = record->getStartLocation();
  U_Location const& end = record->getEndLocation();
  // Without a file the record cannot be placed; no diagnostic location without a file is ever searched either.
  if (!start.hasData()) return;

  FilePos const file = m_startFiles.insert(start.getFilename()).first;
  Range range(std::make_pair(start.getLine(), start.getColumn()), std::make_pair(start.getLine(), start.getColumn()));
  if (end.hasData()) range.second = std::make_pair(end.getLine(), end.getColumn());

  std::pair<LocationRanges::iterator, bool> placed = m_locationRanges.insert(FileRange(file, range));
  FileRangePos fileRange;
  if (placed.second) {
    fileRange = m_fileRanges.insert(FileRanges::value_type(file, range));
    m_rangeIndex.insert(RangeIndex::value_type(placed.first, fileRange));
  } else {
    fileRange = m_rangeIndex.find(placed.first)->second;
  }

  M_MessageKey key;
  key.constructFromString(record->getMessages());
  bool const comment = kind == M_SUPPRESSION_COMMENT;
  Table& table = comment ? m_commentTable : m_baselineTable;
  FileEntries& entries = m_byFile[start.getFilename()];
  m_lastValid = false;
  M_SuppressionIndex& index = comment ? entries.comment : entries.baseline;
  std::vector<TableEntry>& fileEntries = comment ? entries.commentEntries : entries.baselineEntries;
  for (M_MessageKey::Range const& r : key) {
    MessageKeyPos const keyPos = m_messageKeys.insert(r).first;
    TableEntry const entry = table.insert(Table::value_type(keyPos, fileRange));
    m_recordIndex.insert(RecordIndex::value_type(entry, record));
    index.add(r.first, r.second, range);
    fileEntries.push_back(entry);
  }
}

bool M_SuppressionCollection::entryMatches(TableEntry e, int message, int line, int column, bool exactStart) {
  MessageRange const& key = *e->first;
  if (key.first > message || message > key.second) return false;
  Range const& range = e->second->second;
  return exactStart ? M_matchesBaselineRule(range, line, column) : M_matchesCommentRule(range, line, column);
}

bool M_SuppressionCollection::entriesMatch(std::vector<TableEntry> const& entries, int message, int line, int column,
                                           bool exactStart) const {
  for (TableEntry const& e : entries)
    if (entryMatches(e, message, line, column, exactStart)) return true;
  return false;
}

bool M_SuppressionCollection::tableMatches(Table const& table, FilePos file, int message, int line, int column,
                                           bool exactStart) const {
  for (Table::const_iterator e = table.begin(); e != table.end(); ++e)
    if (e->second->first == file && entryMatches(e, message, line, column, exactStart)) return true;
  return false;
}

bool M_SuppressionCollection::isSuppressed(Table const& table, int message, U_Location location,
                                           bool exactStart) const {
  bool const isComment = &table == &m_commentTable;
  bool const isBaseline = &table == &m_baselineTable;
  while (location.hasData()) {
    if (FileEntries const* found = entriesOf(location.getFilename())) {
      FileEntries const& entries = *found;
      int const line = location.getLine(), column = location.getColumn();
      bool hit;
      if (isComment && !exactStart) {
        hit = entries.comment.matches(message, line, column);
      } else if (isBaseline && exactStart) {
        hit = entries.baseline.matches(message, line, column);
      } else if (isComment || isBaseline) {
        hit = entriesMatch(isComment ? entries.commentEntries : entries.baselineEntries, message, line, column,
                           exactStart);
      } else {
        hit = tableMatches(table, m_startFiles.find(location.getFilename()), message, line, column, exactStart);
      }
      if (hit) return true;
    }
    location = location.getInclLocation();
  }
  return false;
}

M_SuppressionCollection::FileEntries const* M_SuppressionCollection::entriesOf(U_Filename const& file) const {
  if (!m_lastValid || !(m_lastFile == file)) {
    ByFile::const_iterator f = m_byFile.find(file);
    m_lastFile = file;
    m_lastEntries = f == m_byFile.end() ? nullptr : &f->second;
    m_lastValid = true;
  }
  return m_lastEntries;
}

M_SuppressionCollection::Flags M_SuppressionCollection::suppressionFlags(int message, U_Location location) const {
  Flags flags;
  for (; location.hasData() && !(flags.byComment && flags.byBaseline); location = location.getInclLocation()) {
    FileEntries const* entries = entriesOf(location.getFilename());
    if (entries == nullptr) continue;
    int const line = location.getLine(), column = location.getColumn();
    if (!flags.byComment) flags.byComment = entries->comment.matches(message, line, column);
    if (!flags.byBaseline) flags.byBaseline = entries->baseline.matches(message, line, column);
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

void M_SuppressionCollection::collect(std::vector<TableEntry> const& entries, unsigned int kind, int message, int line,
                                      int column, M_SuppressionRecordSet& out) const {
  // Entries equal under mlrCompare share one run of the record index; visit each run once.
  std::set<TableEntry, mlrCompare> visited;
  for (TableEntry const& e : entries) {
    if (!entryMatches(e, message, line, column, kind == M_SUPPRESSION_BASELINE) || !visited.insert(e).second) continue;
    std::pair<RecordIndex::const_iterator, RecordIndex::const_iterator> run = m_recordIndex.equal_range(e);
    for (RecordIndex::const_iterator r = run.first; r != run.second; ++r) {
      if (r->second->getKind() == kind) out.insert(r->second);
    }
  }
}

M_SuppressionRecordSet M_SuppressionCollection::suppressedBy(int message, U_Location const& location,
                                                             bool includeBaseline) const {
  M_SuppressionRecordSet result;
  for (U_Location loc = location; loc.hasData(); loc = loc.getInclLocation()) {
    ByFile::const_iterator f = m_byFile.find(loc.getFilename());
    if (f == m_byFile.end()) continue;
    collect(f->second.commentEntries, M_SUPPRESSION_COMMENT, message, loc.getLine(), loc.getColumn(), result);
    if (includeBaseline) {
      collect(f->second.baselineEntries, M_SUPPRESSION_BASELINE, message, loc.getLine(), loc.getColumn(), result);
    }
  }
  return result;
}

M_SuppressionRecordSet M_SuppressionCollection::suppressedBy(U_BPtr<M_Diagnostic> const& diagnostic,
                                                             bool includeBaseline) const {
  if (!diagnostic.isSet() || diagnostic->hardError) return M_SuppressionRecordSet();
  return suppressedBy(diagnostic->msgId, diagnostic->location, includeBaseline);
}
