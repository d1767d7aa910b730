// U_OpenHashTable<Value>: a hash index from 64-bit hashes to small values (pointers, iterators) for look-up aids
// that sit beside an authoritative store. The caller computes the hashes and decides, through a match function,
// which of the entries sharing a hash it wants; several entries may share a hash, and the table never compares
// values itself except for identity in erase().
//
// Open addressing with linear probing over a power-of-two number of slots, at most MaxLoadQuarters quarters of them
// used (half by default: short probes; three quarters for a table that should stay small): an entry costs no
// allocation of its own, and a probe compares the stored hash before it touches what a value refers to.
// A default-constructed Value marks an empty slot, so Value() itself cannot be stored. Removal shifts later
// entries back instead of leaving markers, so look-ups never slow down after many removals. Growth doubles the
// slots and throws std::length_error before the slot count could overflow. Not thread-safe.
#ifndef VELK_UTIL_U_OPENHASHTABLE_H
#define VELK_UTIL_U_OPENHASHTABLE_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

template <class Value, unsigned MaxLoadQuarters = 2>
class U_OpenHashTable {
  static_assert(MaxLoadQuarters >= 1 && MaxLoadQuarters <= 3, "a table needs free slots to end its probes");

 public:
  // The first slot count; growth doubles it.
  static constexpr std::size_t kInitialSlots = 64;

  std::size_t size() const { return m_Count; }
  bool empty() const { return m_Count == 0; }
  // The number of slots (0 before the first insert); a power of two, more than size() by the load bound.
  std::size_t slotCount() const { return m_Slots.size(); }

  // Removes every entry and gives back the slots.
  void clear() {
    std::vector<Slot>().swap(m_Slots);
    m_Count = 0;
  }

  // Adds (hash, value), also when an entry with the same hash or value is present. REQUIRES: value is not
  // Value(). Throws std::length_error when the table would need more slots than a size_t counts (the table is
  // unchanged then).
  void insert(std::uint64_t hash, Value const& value) {
    if (4 * (m_Count + 1) > MaxLoadQuarters * m_Slots.size()) grow();
    place(hash, value);
    ++m_Count;
  }

  // The first entry with `hash` (in probe order) for which match(value) is true, looking at no more than
  // maxCandidates entries with that hash; Value() when none matched.
  template <class Match>
  Value find(std::uint64_t hash, Match match,
             std::size_t maxCandidates = std::numeric_limits<std::size_t>::max()) const {
    if (m_Slots.empty()) return Value();
    std::size_t candidates = 0;
    for (std::size_t i = home(hash); !isEmpty(i) && candidates < maxCandidates; i = next(i)) {
      if (m_Slots[i].hash != hash) continue;
      ++candidates;
      if (match(m_Slots[i].value)) return m_Slots[i].value;
    }
    return Value();
  }

  // Removes one entry (hash, value) (compared with ==); returns false when there is none.
  bool erase(std::uint64_t hash, Value const& value) {
    if (m_Slots.empty()) return false;
    std::size_t i = home(hash);
    while (!isEmpty(i) && !(m_Slots[i].hash == hash && m_Slots[i].value == value)) i = next(i);
    if (isEmpty(i)) return false;
    // Backward-shift deletion: move up every later entry of the run whose home does not lie in (i, j], so that no
    // probe meets a gap before its entry.
    for (std::size_t j = next(i); !isEmpty(j); j = next(j)) {
      std::size_t const k = home(m_Slots[j].hash);
      bool const movable = i <= j ? (k <= i || k > j) : (k <= i && k > j);
      if (movable) {
        m_Slots[i] = m_Slots[j];
        i = j;
      }
    }
    m_Slots[i] = Slot();
    --m_Count;
    return true;
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    Value value = Value();
  };

  std::size_t mask() const { return m_Slots.size() - 1; }
  std::size_t next(std::size_t i) const { return (i + 1) & mask(); }
  bool isEmpty(std::size_t i) const { return m_Slots[i].value == Value(); }
  // The first slot to probe. The hash's bits are mixed first, so that callers' hashes with weak low bits (or
  // differing in a few bits only) still spread over the slots.
  std::size_t home(std::uint64_t hash) const {
    std::uint64_t const mixed = (hash ^ (hash >> 31)) * 0x9e3779b97f4a7c15ull;
    return static_cast<std::size_t>(mixed >> 20) & mask();
  }
  // REQUIRES: a free slot exists.
  void place(std::uint64_t hash, Value const& value) {
    std::size_t i = home(hash);
    while (!isEmpty(i)) i = next(i);
    m_Slots[i].hash = hash;
    m_Slots[i].value = value;
  }
  void grow() {
    if (m_Slots.size() > std::numeric_limits<std::size_t>::max() / 2 / sizeof(Slot))
      throw std::length_error("U_OpenHashTable: too many entries");
    std::vector<Slot> old(m_Slots.empty() ? kInitialSlots : m_Slots.size() * 2);
    old.swap(m_Slots);
    for (Slot const& s : old)
      if (!(s.value == Value())) place(s.hash, s.value);
  }

  std::vector<Slot> m_Slots;  // empty, or a power of two in size and used up to the load bound
  std::size_t m_Count = 0;
};

#endif
