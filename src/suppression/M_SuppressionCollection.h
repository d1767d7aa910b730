// M_SuppressionCollection: the part of the suppression model that decides whether a diagnostic is suppressed. Each
// accepted record (kind 1, comment region; kind 2, baseline position) becomes table entries joining one of its
// message ranges to a region of the file its start location is in. Queries walk up the include chain of the
// diagnostic's location, so a comment region around an #include line also covers what the included file reports.
//
// Contract:
// - Records of other kinds, and records whose start location has no location data, are ignored.
// - The region of a record is (start line, start column)..(end line, end column), or the start position alone
//   when the end location is absent. The comment and baseline rules are those of M_SuppressionIndex.h.
// - Message ranges are matched as intervals: a record covering 1..2,000,000,000 costs what one covering 1..2 does.
// - isSuppressedByComment / isSuppressedByBaseline cost O(log) in the records of each file on the include chain
//   (after a one-time rebuild following additions) and allocate nothing; hard errors are never suppressed.
//   suppressionFlags answers both with one walk.
// - The collection refers into its own containers and cannot be copied.
#ifndef VELK_SUPPRESSION_M_SUPPRESSIONCOLLECTION_H
#define VELK_SUPPRESSION_M_SUPPRESSIONCOLLECTION_H

#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "location/U_Location.h"
#include "message/M_Diagnostic.h"
#include "suppression/M_SuppressionIndex.h"
#include "message/M_SuppressionRecord.h"
#include "util/U_BPtr.h"

// Orders record handles by object address.
struct M_SuppressionRecordAddressLess {
  bool operator()(U_BPtr<M_SuppressionRecord> const& a, U_BPtr<M_SuppressionRecord> const& b) const {
    return std::less<void const*>()(a.getHandle(), b.getHandle());
  }
};
typedef std::set<U_BPtr<M_SuppressionRecord>, M_SuppressionRecordAddressLess> M_SuppressionRecordSet;

class M_SuppressionCollection {
 public:
  typedef M_SuppressionRange Range;
  typedef std::pair<int, int> MessageRange;  // (from, to)

  struct MessageKeyComp {
    bool operator()(MessageRange const& a, MessageRange const& b) const {
      return a.first < b.first || (a.first == b.first && a.second < b.second);
    }
  };
  typedef std::set<MessageRange, MessageKeyComp> MessageKeys;
  typedef MessageKeys::const_iterator MessageKeyPos;

  typedef std::set<U_Filename> StartFiles;
  typedef StartFiles::const_iterator FilePos;

  // File positions in file order (identity of the interned absolute path).
  struct filenameCompare {
    bool operator()(FilePos p, FilePos q) const { return p != q && *p < *q; }
  };
  // Lexicographic on (start line, start column, end line, end column).
  struct locationRangeCompare {
    bool operator()(Range const& a, Range const& b) const { return a < b; }
  };
  typedef std::pair<FilePos, Range> FileRange;
  struct filenameIteratorLocationRangeCompare {
    bool operator()(FileRange const& a, FileRange const& b) const {
      if (a.first == b.first) return locationRangeCompare()(a.second, b.second);
      return filenameCompare()(a.first, b.first);
    }
  };
  typedef std::set<FileRange, filenameIteratorLocationRangeCompare> LocationRanges;
  typedef std::multimap<FilePos, Range, filenameCompare> FileRanges;
  typedef FileRanges::const_iterator FileRangePos;

  struct lriCompare {
    bool operator()(LocationRanges::const_iterator p, LocationRanges::const_iterator q) const {
      return filenameIteratorLocationRangeCompare()(*p, *q);
    }
  };
  typedef std::map<LocationRanges::const_iterator, FileRangePos, lriCompare> RangeIndex;

  struct MessageIDComp {
    bool operator()(MessageKeyPos p, MessageKeyPos q) const { return MessageKeyComp()(*p, *q); }
  };
  // Message key -> region of a file; the comment and the baseline table.
  typedef std::multimap<MessageKeyPos, FileRangePos, MessageIDComp> Table;
  typedef Table::const_iterator TableEntry;

  // Table entries by (message key, file, region).
  struct mlrCompare {
    bool operator()(TableEntry p, TableEntry q) const;
  };
  typedef std::multimap<TableEntry, U_BPtr<M_SuppressionRecord>, mlrCompare> RecordIndex;

  M_SuppressionCollection() {}
  M_SuppressionCollection(M_SuppressionCollection const&) = delete;
  M_SuppressionCollection& operator=(M_SuppressionCollection const&) = delete;

  // Empties every member.
  void reset();

  // Adds the file to the start files.
  void addFilename(U_Filename const& file) { m_startFiles.insert(file); }

  // Enters a record of kind 1 or 2; anything else (other kinds, a null handle, a start location without location
  // data) is ignored. Entering the same record twice enters its table and record-index entries twice.
  void processSuppressionRecord(U_BPtr<M_SuppressionRecord> const& record);

  // Searches one table: true when `message` at `location` or at a location up its include chain matches an entry of
  // `table` in that location's file, by the baseline rule when exactStart, else by the comment rule.
  bool isSuppressed(Table const& table, int message, U_Location location, bool exactStart) const;

  // The comment table with the comment rule / the baseline table with the baseline rule, up the include chain.
  bool isSuppressedByComment(int message, U_Location const& location) const;
  bool isSuppressedByBaseline(int message, U_Location const& location) const;

  // False for a null handle or a hard error; otherwise the answers above for the diagnostic's message and location.
  bool isSuppressedByComment(U_BPtr<M_Diagnostic> const& diagnostic) const;
  bool isSuppressedByBaseline(U_BPtr<M_Diagnostic> const& diagnostic) const;
  bool isSuppressed(U_BPtr<M_Diagnostic> const& diagnostic) const;

  // Both answers at once, with one walk up the include chain: {isSuppressedByComment, isSuppressedByBaseline}.
  struct Flags {
    bool byComment = false;
    bool byBaseline = false;
  };
  Flags suppressionFlags(int message, U_Location location) const;
  // As above for the diagnostic; both false for a null handle or a hard error.
  Flags suppressionFlags(U_BPtr<M_Diagnostic> const& diagnostic) const;

  // The records that suppress `message` at `location`: for every location of its include chain (the walk does not
  // stop at the first match), the kind-1 records of the comment entries that match it, and with includeBaseline the
  // kind-2 records of the matching baseline entries. Empty for a location without location data.
  M_SuppressionRecordSet suppressedBy(int message, U_Location const& location, bool includeBaseline) const;
  // As above for the diagnostic; empty for a null handle or a hard error.
  M_SuppressionRecordSet suppressedBy(U_BPtr<M_Diagnostic> const& diagnostic, bool includeBaseline) const;

  MessageKeys const& messageKeys() const { return m_messageKeys; }
  LocationRanges const& locationRanges() const { return m_locationRanges; }
  RangeIndex const& rangeIndex() const { return m_rangeIndex; }
  StartFiles const& startFiles() const { return m_startFiles; }
  FileRanges const& fileRanges() const { return m_fileRanges; }
  Table const& commentTable() const { return m_commentTable; }
  Table const& baselineTable() const { return m_baselineTable; }
  // A table of the same shape that no operation fills; reset empties it.
  Table const& thirdTable() const { return m_thirdTable; }
  RecordIndex const& recordIndex() const { return m_recordIndex; }

 private:
  // Per start file: the interval indices the queries use, and the file's table entries for suppressedBy.
  struct FileEntries {
    M_SuppressionIndex comment{M_SuppressionIndex::CommentRule};
    M_SuppressionIndex baseline{M_SuppressionIndex::BaselineRule};
    std::vector<TableEntry> commentEntries;
    std::vector<TableEntry> baselineEntries;
  };
  typedef std::map<U_Filename, FileEntries> ByFile;

  // The entries of file, or null when it has none. The last file asked for is kept at hand: a query's records come
  // file by file, and finding a file in the map compares path texts.
  FileEntries const* entriesOf(U_Filename const& file) const;

  // Whether the entry's message range holds `message` and its region matches the position (baseline rule when
  // exactStart, comment rule otherwise).
  static bool entryMatches(TableEntry e, int message, int line, int column, bool exactStart);
  bool entriesMatch(std::vector<TableEntry> const& entries, int message, int line, int column, bool exactStart) const;
  bool tableMatches(Table const& table, FilePos file, int message, int line, int column, bool exactStart) const;
  void collect(std::vector<TableEntry> const& entries, unsigned int kind, int message, int line, int column,
               M_SuppressionRecordSet& out) const;

  MessageKeys m_messageKeys;
  // Message numbers are looked up as intervals in the per-file indices of m_byFile rather than through one index
  // entry per number, so the width of a range costs nothing.
  LocationRanges m_locationRanges;
  RangeIndex m_rangeIndex;
  StartFiles m_startFiles;
  FileRanges m_fileRanges;
  Table m_commentTable;
  Table m_baselineTable;
  Table m_thirdTable;
  RecordIndex m_recordIndex;
  ByFile m_byFile;
  // The last answer of entriesOf; forgotten whenever m_byFile changes.
  mutable bool m_lastValid = false;
  mutable U_Filename m_lastFile;
  mutable FileEntries const* m_lastEntries = nullptr;
};

#endif  // VELK_SUPPRESSION_M_SUPPRESSIONCOLLECTION_H
