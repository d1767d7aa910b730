// M_GroupHashTable: a look-up aid from 64-bit hashes to values that a default-constructed instance marks as absent
// (group iterators of a diagnostic container). Open addressing with linear probing: an entry costs no allocation
// of its own, and a probe compares the stored hashes before it touches what a value refers to. Several entries may
// share a hash; the caller decides which one it wants.
#ifndef VELK_COLLECTION_M_GROUPHASHTABLE_H
#define VELK_COLLECTION_M_GROUPHASHTABLE_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <class Value>
class M_GroupHashTable {
 public:
  std::size_t size() const { return m_Count; }

  void clear() {
    m_Slots.clear();
    m_Count = 0;
  }

  // Adds (hash, value). REQUIRES: value is not Value().
  void insert(std::uint64_t hash, Value const& value) {
    if ((m_Count + 1) * 4 > m_Slots.size() * 3) grow();
    place(hash, value);
    ++m_Count;
  }

  // The first of the entries with `hash` for which match(value) is true, looking at no more than maxCandidates
  // entries with that hash; Value() when none matched.
  template <class Match>
  Value find(std::uint64_t hash, Match match, int maxCandidates) const {
    if (m_Slots.empty()) return Value();
    int candidates = 0;
    for (std::size_t i = home(hash); !isEmpty(i) && candidates < maxCandidates; i = (i + 1) & mask()) {
      if (m_Slots[i].hash != hash) continue;
      ++candidates;
      if (match(m_Slots[i].value)) return m_Slots[i].value;
    }
    return Value();
  }

  // Removes the entry (hash, value); nothing when there is none.
  void erase(std::uint64_t hash, Value const& value) {
    if (m_Slots.empty()) return;
    std::size_t i = home(hash);
    while (!isEmpty(i) && !(m_Slots[i].hash == hash && m_Slots[i].value == value)) i = (i + 1) & mask();
    if (isEmpty(i)) return;
    // Backward-shift deletion: move up every later entry of the run that may live in the freed slot, so that no
    // probe meets a gap before its entry.
    for (std::size_t j = (i + 1) & mask(); !isEmpty(j); j = (j + 1) & mask()) {
      std::size_t const k = home(m_Slots[j].hash);
      bool const movable = i <= j ? (k <= i || k > j) : (k <= i && k > j);
      if (movable) {
        m_Slots[i] = m_Slots[j];
        i = j;
      }
    }
    m_Slots[i] = Slot();
    --m_Count;
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    Value value = Value();
  };

  std::size_t mask() const { return m_Slots.size() - 1; }
  bool isEmpty(std::size_t i) const { return m_Slots[i].value == Value(); }
  // The first slot to probe: the hash's bits mixed, so that hashes differing in few bits spread.
  std::size_t home(std::uint64_t hash) const {
    std::uint64_t const mixed = (hash ^ (hash >> 31)) * 0x9e3779b97f4a7c15ull;
    return static_cast<std::size_t>(mixed >> 20) & mask();
  }
  void place(std::uint64_t hash, Value const& value) {
    std::size_t i = home(hash);
    while (!isEmpty(i)) i = (i + 1) & mask();
    m_Slots[i].hash = hash;
    m_Slots[i].value = value;
  }
  void grow() {
    std::vector<Slot> old(m_Slots.empty() ? 64 : m_Slots.size() * 2);
    old.swap(m_Slots);
    for (Slot const& s : old)
      if (!(s.value == Value())) place(s.hash, s.value);
  }

  std::vector<Slot> m_Slots;  // a power of two in size, at most three quarters used
  std::size_t m_Count = 0;
};

#endif
