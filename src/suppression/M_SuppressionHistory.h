// M_SuppressionHistory: which suppression records belong to which analysed file, so that the suppression model can
// be rebuilt from scratch after a file is removed: reset() empties the model's matching collection and enters again
// the records of every file still stored. Only records of kind 1, and of kind 2 when baseline records are wanted,
// are stored through the range operations.
//
// The history is an ordered multimap from file to record: its entries are (file, record) pairs in file order
// (identity of the interned absolute path), one per stored record, and the entries of one file keep the order in
// which they were stored. It is held compactly, one tree node per file with that file's records in a vector, and
// begin()/end() walk the entries over that storage.
#ifndef VELK_SUPPRESSION_M_SUPPRESSIONHISTORY_H
#define VELK_SUPPRESSION_M_SUPPRESSIONHISTORY_H

#include <cstddef>
#include <iterator>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

#include "suppression/M_Suppression.h"
#include "message/M_SuppressionRecord.h"
#include "util/U_BPtr.h"

class M_SuppressionHistory {
  typedef std::vector<U_BPtr<M_SuppressionRecord>> Records;
  // Per file, its records in stored order. A file is present only while it has at least one record.
  typedef std::map<U_Filename, Records> Files;

 public:
  // Walks the entries: (file, record) in file order, a file's records in stored order. Dereferencing gives a pair
  // of references into the history (`it->first` the file, `it->second` the record), as a multimap's iterator
  // would; the pair itself is made on the spot, so keep the references rather than the address of the pair.
  // Storing or removing records invalidates the iterators.
  template <class FilesIterator, class Record>
  class EntryIterator {
   public:
    typedef std::forward_iterator_tag iterator_category;
    typedef std::pair<U_Filename, U_BPtr<M_SuppressionRecord>> value_type;
    typedef std::ptrdiff_t difference_type;
    typedef std::pair<U_Filename const&, Record&> reference;
    // What operator-> returns: holds the entry so that `it->second` works.
    class pointer {
     public:
      explicit pointer(reference entry) : m_entry(entry) {}
      reference const* operator->() const { return &m_entry; }

     private:
      reference m_entry;
    };

    EntryIterator() : m_record(0) {}
    // An iterator converts to a const_iterator.
    template <class OtherFiles, class OtherRecord,
              class = typename std::enable_if<std::is_convertible<OtherFiles, FilesIterator>::value>::type>
    EntryIterator(EntryIterator<OtherFiles, OtherRecord> const& other)
        : m_file(other.m_file), m_record(other.m_record) {}

    reference operator*() const { return reference(m_file->first, m_file->second[m_record]); }
    pointer operator->() const { return pointer(**this); }

    EntryIterator& operator++() {
      if (++m_record == m_file->second.size()) {
        ++m_file;
        m_record = 0;
      }
      return *this;
    }
    EntryIterator operator++(int) {
      EntryIterator const before = *this;
      ++*this;
      return before;
    }

    friend bool operator==(EntryIterator const& a, EntryIterator const& b) {
      return a.m_file == b.m_file && a.m_record == b.m_record;
    }
    friend bool operator!=(EntryIterator const& a, EntryIterator const& b) { return !(a == b); }

   private:
    friend class M_SuppressionHistory;
    template <class, class>
    friend class EntryIterator;
    // The first record of file (which has records), or the end when file is the end of the files.
    explicit EntryIterator(FilesIterator file) : m_file(file), m_record(0) {}

    FilesIterator m_file;
    std::size_t m_record;  // index into m_file's records; 0 at the end
  };

  typedef EntryIterator<Files::iterator, U_BPtr<M_SuppressionRecord>> iterator;
  typedef EntryIterator<Files::const_iterator, U_BPtr<M_SuppressionRecord> const> const_iterator;

  M_SuppressionHistory() {}
  virtual ~M_SuppressionHistory() {}

  bool empty() const { return m_Entries.empty(); }
  // Number of stored records: the number of entries from begin() to end().
  std::size_t size() const { return m_Size; }
  // The entries in key order, one per stored record (see EntryIterator).
  iterator begin() { return iterator(m_Entries.begin()); }
  iterator end() { return iterator(m_Entries.end()); }
  const_iterator begin() const { return const_iterator(m_Entries.begin()); }
  const_iterator end() const { return const_iterator(m_Entries.end()); }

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
    Files::iterator const stored = m_Entries.find(file);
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

  Files m_Entries;
  std::size_t m_Size = 0;
};

#endif  // VELK_SUPPRESSION_M_SUPPRESSIONHISTORY_H
