// M_SuppressionCollection: the part of the suppression model that decides whether a diagnostic is suppressed. Each
// accepted record (kind 1, comment region; kind 2, baseline position) becomes entries joining one of its message
// ranges to a region of the file its start location is in. Queries walk up the include chain of the diagnostic's
// location, so a comment region around an #include line also covers what the included file reports.
//
// Contract:
// - Records of other kinds, and records whose start location has no location data, are ignored.
// - The region of a record is (start line, start column)..(end line, end column), or the start position alone
//   when the end location is absent. The comment and baseline rules are those of M_SuppressionIndex.h.
// - Message ranges are matched as intervals: a record covering 1..2,000,000,000 costs what one covering 1..2 does.
// - isSuppressedByComment / isSuppressedByBaseline cost O(log) in the files and in the records of each file on the
//   include chain (after a one-time rebuild following additions) and allocate nothing; hard errors are never
//   suppressed. suppressionFlags answers both with one walk.
// - Records may be entered after a query; the next query rebuilds what changed and answers for every record entered.
// - The collection cannot be copied.
//
// Layout: one flat vector of entries (message range, region, record), grouped by file on the first query after
// additions; a file with few entries is searched by a scan of its group, a file with many has interval indices
// (M_SuppressionIndex). An entry takes 32 bytes, a file's group 32 more.
#ifndef VELK_SUPPRESSION_M_SUPPRESSIONCOLLECTION_H
#define VELK_SUPPRESSION_M_SUPPRESSIONCOLLECTION_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "location/U_Location.h"
#include "message/M_Diagnostic.h"
#include "suppression/M_SuppressionIndex.h"
#include "message/M_SuppressionRecord.h"
#include "util/U_BPtr.h"
#include "util/U_Filename.h"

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
  typedef std::pair<U_Filename, Range> FileRange;

  // One message range of an entered record over the record's region, in the file of its start location (file()).
  struct Entry {
    MessageRange messages;
    Range range;
    U_BPtr<M_SuppressionRecord> record;

    U_Filename const& file() const { return record->getStartLocation().getFilename(); }
  };
  typedef std::vector<Entry> Entries;

  // The entries of one record kind: the comment table (kind 1), the baseline table (kind 2), and a third table that
  // no operation fills. A table names the kind that isSuppressed(table, ...) searches and counts its entries.
  class Table {
   public:
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

   private:
    friend class M_SuppressionCollection;
    explicit Table(unsigned int kind) : m_kind(kind) {}
    unsigned int m_kind;
    std::size_t m_size = 0;
  };

  M_SuppressionCollection() {}
  M_SuppressionCollection(M_SuppressionCollection const&) = delete;
  M_SuppressionCollection& operator=(M_SuppressionCollection const&) = delete;

  // Empties every member.
  void reset();

  // Groups the entries now and releases spare capacity: for a model that is complete (the queries would otherwise
  // group them on first use). Records may still be entered afterwards.
  void compact();

  // Adds the file to the start files.
  void addFilename(U_Filename const& file);

  // Enters a record of kind 1 or 2; anything else (other kinds, a null handle, a start location without location
  // data) is ignored. Entering the same record twice enters its entries twice.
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

  // Inspection, computed on each call (O(n log n)): the distinct message ranges of the entries; the files of the
  // entries and of addFilename; the distinct (file, region) pairs of the entered records. fileRanges and rangeIndex
  // list the same regions as locationRanges (earlier layouts kept one index of each).
  std::vector<MessageRange> messageKeys() const;
  std::vector<U_Filename> startFiles() const;
  std::vector<FileRange> locationRanges() const;
  std::vector<FileRange> fileRanges() const { return locationRanges(); }
  std::vector<FileRange> rangeIndex() const { return locationRanges(); }
  Table const& commentTable() const { return m_commentTable; }
  Table const& baselineTable() const { return m_baselineTable; }
  // A table of the same shape that no operation fills.
  Table const& thirdTable() const { return m_thirdTable; }
  // Every entry, one per (entering of a record, message range of the record).
  Entries const& recordIndex() const { return m_entries; }

 private:
  // The entries of one file: m_entries[begin, end); indices >= 0 names the file's interval
  // indices in m_indices (files with more than kScanLimit entries), -1 when the group is scanned.
  struct FileGroup {
    U_Filename file;
    std::uint32_t begin;
    std::uint32_t end;
    std::int32_t indices;
  };
  struct Indices {
    M_SuppressionIndex comment{M_SuppressionIndex::CommentRule};
    M_SuppressionIndex baseline{M_SuppressionIndex::BaselineRule};
  };
  // Files with at most this many entries are scanned; a scan of so few is as quick as an index search.
  static constexpr std::size_t kScanLimit = 8;

  // Groups the entries by file when some were entered since the last grouping.
  void prepare() const {
    if (m_grouped != m_entries.size()) regroup();
  }
  void regroup() const;
  // The group of file, or null when it has no entries. The last file asked for is kept at hand: a query's records
  // come file by file.
  FileGroup const* groupOf(U_Filename const& file) const;

  // Whether the entry's message range holds `message` and its region matches the position (baseline rule when
  // exactStart, comment rule otherwise).
  static bool entryMatches(Entry const& e, int message, int line, int column, bool exactStart);
  // Whether an entry of `kind` in the group matches by the given rule.
  bool groupMatches(FileGroup const& group, unsigned int kind, int message, int line, int column,
                    bool exactStart) const;

  // m_entries[0, m_grouped) is in file order and grouped in m_groups; later entries wait for prepare().
  mutable Entries m_entries;
  mutable std::size_t m_grouped = 0;
  mutable std::vector<FileGroup> m_groups;
  mutable std::vector<Indices> m_indices;
  // Records entered without any message range: no entries, but their file and region are inspected all the same.
  std::vector<FileRange> m_bareRegions;
  std::vector<U_Filename> m_namedFiles;
  Table m_commentTable{M_SUPPRESSION_COMMENT};
  Table m_baselineTable{M_SUPPRESSION_BASELINE};
  Table m_thirdTable{0};
  // The last answer of groupOf; forgotten whenever m_groups changes.
  mutable bool m_lastValid = false;
  mutable U_Filename m_lastFile;
  mutable FileGroup const* m_lastGroup = nullptr;
};

#endif  // VELK_SUPPRESSION_M_SUPPRESSIONCOLLECTION_H
