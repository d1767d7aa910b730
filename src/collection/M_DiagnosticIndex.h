// The index types of a diagnostic collection and the range look-up over them.
//
// An index files group iterators (never diagnostics) under a key: a file name, a message number, a level or a
// message group. Within a key the group iterators stay in the order they were recorded; a group may be recorded
// under several keys. A range is a (begin, end) pair of positions into the vector of one key; dereferencing a
// position yields the first member of the recorded group, the group's representative.
//
// M_RangesIterator walks several such ranges as one sequence, in the order they were requested.
#ifndef VELK_COLLECTION_M_DIAGNOSTICINDEX_H
#define VELK_COLLECTION_M_DIAGNOSTICINDEX_H

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "collection/M_DiagnosticContainer.h"
#include "collection/U_Iter.h"
#include "util/U_Filename.h"
#include "util/U_String.h"

// The group iterators recorded under one key.
using M_GroupIterVector = std::vector<M_DiagnosticContainer::GroupIter>;
// File-keyed index (keys in U_Filename identity order), and the int- and text-keyed indices of the same shape.
using M_FileIndex = std::map<U_Filename, M_GroupIterVector>;
using M_IntIndex = std::map<int, M_GroupIterVector>;
using M_StringIndex = std::map<U_String, M_GroupIterVector>;

// A position in the vector of one index key; dereferences to the recorded group's first member.
using M_IndexPosition = U_ConstIter<M_GroupIterVector, M_DiagnosticContainer, U_IterDoubleDeref>;

// Walks a list of non-empty ranges as one sequence.
template <class It, class Value>
class M_RangesIterator {
 public:
  using Range = std::pair<It, It>;

  // The empty iterator: no ranges, position unset.
  M_RangesIterator() : m_Current(0) {}

  // Positioned at the begin of the first range; the empty iterator when there are no ranges.
  explicit M_RangesIterator(std::vector<Range> const& ranges) : m_Ranges(ranges), m_Current(0) {
    if (!m_Ranges.empty()) m_Position = m_Ranges.front().first;
  }

  // Positioned at the end of the last range (the partner of an iterator from the constructor above).
  static M_RangesIterator atEnd(std::vector<Range> const& ranges) {
    M_RangesIterator r(ranges);
    if (!r.m_Ranges.empty()) {
      r.m_Current = r.m_Ranges.size() - 1;
      r.m_Position = r.m_Ranges.back().second;
    }
    return r;
  }

  // The representative of the group recorded at the current position. REQUIRES: not at the end.
  Value& operator*() const { return *m_Position; }
  Value* operator->() const { return &*m_Position; }

  // Advances; at the end of a range that is not the last, moves on to the begin of the next range.
  M_RangesIterator& operator++() {
    ++m_Position;
    if (m_Position == m_Ranges[m_Current].second && m_Current + 1 < m_Ranges.size()) {
      ++m_Current;
      m_Position = m_Ranges[m_Current].first;
    }
    return *this;
  }
  M_RangesIterator operator++(int) {
    M_RangesIterator old(*this);
    ++*this;
    return old;
  }

  // Equal when the current positions are equal (iterator and set flag).
  bool operator==(M_RangesIterator const& other) const { return m_Position == other.m_Position; }
  bool operator!=(M_RangesIterator const& other) const { return !(m_Position == other.m_Position); }

  // The recorded group iterator at the current position. REQUIRES: not at the end.
  M_DiagnosticContainer::GroupIter const& group() const { return *m_Position.get(); }

 private:
  std::vector<Range> m_Ranges;
  std::size_t m_Current;
  It m_Position;
};

using M_DiagnosticRangesIterator = M_RangesIterator<M_IndexPosition, U_BPtr<M_Diagnostic> const>;
using M_DiagnosticRanges = std::pair<M_DiagnosticRangesIterator, M_DiagnosticRangesIterator>;

class M_DiagnosticIndex {
 public:
  // Looks up each key in the given order and collects the range of every key the index holds (a key given twice
  // yields its range twice; missing keys are skipped). Returns true and (begin, end) iterators over the ranges
  // when at least one was found; otherwise false and two empty iterators.
  template <class Index, class Key>
  static bool equal_range(Index const& index, std::vector<Key> const& keys,
                          std::pair<M_RangesIterator<M_IndexPosition, U_BPtr<M_Diagnostic> const>,
                                    M_RangesIterator<M_IndexPosition, U_BPtr<M_Diagnostic> const>>& result) {
    using Iter = M_RangesIterator<M_IndexPosition, U_BPtr<M_Diagnostic> const>;
    std::vector<typename Iter::Range> ranges;
    for (Key const& key : keys) {
      auto it = index.lower_bound(key);
      if (it == index.end() || index.key_comp()(key, it->first) || it->second.empty()) continue;
      ranges.emplace_back(M_IndexPosition(it->second.begin()), M_IndexPosition(it->second.end()));
    }
    if (ranges.empty()) {
      result = std::make_pair(Iter(), Iter());
      return false;
    }
    result = std::make_pair(Iter(ranges), Iter::atEnd(ranges));
    return true;
  }
};

#endif
