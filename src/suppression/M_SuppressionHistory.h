// M_SuppressionHistory: which suppression records belong to which analysed file, so that the suppression model can
// be rebuilt from scratch after a file is removed: reset() empties the model's matching collection and enters again
// the records of every file still stored. Entries are kept in file order (identity of the interned absolute path);
// the entries of one file keep the order in which they were stored. Only records of kind 1, and of kind 2 when
// baseline records are wanted, are stored through the range operations.
#ifndef VELK_SUPPRESSION_M_SUPPRESSIONHISTORY_H
#define VELK_SUPPRESSION_M_SUPPRESSIONHISTORY_H

#include <cstddef>
#include <map>
#include <vector>

#include "suppression/M_Suppression.h"
#include "message/M_SuppressionRecord.h"
#include "util/U_BPtr.h"

class M_SuppressionHistory {
 public:
  // Per file, its records in stored order: one tree node a file rather than one a record.
  typedef std::map<U_Filename, std::vector<U_BPtr<M_SuppressionRecord>>> Entries;
  typedef Entries::iterator iterator;
  typedef Entries::const_iterator const_iterator;

  M_SuppressionHistory() {}
  virtual ~M_SuppressionHistory() {}

  bool empty() const { return m_Entries.empty(); }
  // Number of stored records.
  std::size_t size() const { return m_Size; }
  // The files with records, each with its records.
  iterator begin() { return m_Entries.begin(); }
  iterator end() { return m_Entries.end(); }
  const_iterator begin() const { return m_Entries.begin(); }
  const_iterator end() const { return m_Entries.end(); }

  // Stores the record after any records already stored for the file.
  void storeSuppressionRecord(U_Filename const& file, U_BPtr<M_SuppressionRecord> const& record) {
    m_Entries[file].push_back(record);
    ++m_Size;
  }

  // Stores each record of [begin, end) (U_BPtr<M_SuppressionRecord> values) of kind 1, and of kind 2 when
  // includeBaseline; other records (and null handles) are skipped.
  // The file's list is trimmed to its size afterwards: an error file's records come as one batch.
  template <class Iterator>
  void storeSuppressionRecords(U_Filename const& file, Iterator begin, Iterator end, bool includeBaseline) {
    for (; begin != end; ++begin) {
      if (selected(*begin, includeBaseline)) storeSuppressionRecord(file, *begin);
    }
    Entries::iterator const stored = m_Entries.find(file);
    if (stored != m_Entries.end()) stored->second.shrink_to_fit();
  }

  // The same selection as storeSuppressionRecords; each selected record is stored and entered into `suppression`.
  template <class Iterator>
  void addSuppressionRecords(U_Filename const& file, Iterator begin, Iterator end, bool includeBaseline,
                             M_Suppression& suppression) {
    for (; begin != end; ++begin) {
      if (!selected(*begin, includeBaseline)) continue;
      storeSuppressionRecord(file, *begin);
      populate(*begin, suppression);
    }
  }

  // Enters the record into the model's matching collection; no quiet-file filter is applied here.
  void populate(U_BPtr<M_SuppressionRecord> const& record, M_Suppression& suppression) const {
    suppression.addSuppressionRecord(record);
  }

  // Empties the model's matching collection, then enters every stored record in entry order; the collection is
  // then compacted (complete until records are entered otherwise).
  void reset(M_Suppression& suppression) const;

  // The file of every stored entry, in entry order: a file with k records is listed k times.
  std::vector<U_Filename> getTrackedFilenames() const;

  // The file's records in stored order; empty when there are none.
  std::vector<U_BPtr<M_SuppressionRecord>> getRecords(U_Filename const& file) const;

  // Removes every entry of the file.
  void remove(U_Filename const& file);

 private:
  static bool selected(U_BPtr<M_SuppressionRecord> const& record, bool includeBaseline) {
    if (!record.isSet()) return false;
    unsigned int const kind = record->getKind();
    return kind == M_SUPPRESSION_COMMENT || (includeBaseline && kind == M_SUPPRESSION_BASELINE);
  }

  Entries m_Entries;
  std::size_t m_Size = 0;
};

#endif  // VELK_SUPPRESSION_M_SUPPRESSIONHISTORY_H
