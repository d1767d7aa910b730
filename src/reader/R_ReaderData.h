// The back-reference caches of an R_Reader: identifiers, file names and locations seen in the current session of
// a record file, by the index the file gives them. Indices are valid within one session only; the error-file
// reader clears all three caches at every session start (R_ReaderUtilData::resetData).
//
// The caches hold copies; locations share their location data through handles. Callers test hasObject(i) before
// getObject(i), which does not check bounds.
#ifndef VELK_READER_R_READERDATA_H
#define VELK_READER_R_READERDATA_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "location/U_Location.h"
#include "util/U_Filename.h"
#include "util/U_Identifier.h"

class R_Reader;

// A cache that answers whether an index refers to something and can be cleared.
class R_ReaderDataInterface {
 public:
  virtual ~R_ReaderDataInterface();
  virtual bool hasObject(int index) const = 0;
  virtual void clear() = 0;
};

// Objects in order of arrival: an object's index is the number of objects before it.
template <typename T>
class R_ReaderSimpleData : public R_ReaderDataInterface {
 public:
  // True exactly when 0 <= index < number of objects.
  bool hasObject(int index) const final {
    return index >= 0 && static_cast<unsigned long>(index) < m_objects.size();
  }
  void clear() final { m_objects.clear(); }
  // REQUIRES: hasObject(index).
  T getObject(int index) const { return m_objects[static_cast<unsigned long>(index)]; }
  // Appends object; it receives the index equal to the previous count.
  void addObject(T const& object) {
    // A session of an error file usually holds a handful of each kind: room for them at once instead of growing
    // through sizes 1, 2 and 4.
    if (m_objects.empty()) m_objects.reserve(kFirstCapacity);
    m_objects.push_back(object);
  }
  int size() const { return static_cast<int>(m_objects.size()); }

 private:
  static constexpr std::size_t kFirstCapacity = 8;
  std::vector<T> m_objects;
};

// Locations by slot number; slots created by growth and never filled hold the empty location.
class R_ReaderLocData : public R_ReaderDataInterface {
 public:
  bool hasObject(int index) const final {
    return index >= 0 && static_cast<unsigned long>(index) < m_locations.size();
  }
  void clear() final;
  // REQUIRES: hasObject(index).
  U_Location getObject(int index) const { return m_locations[static_cast<unsigned long>(index)]; }
  // Grows the table to index + 1 slots when needed (new slots empty), then sets slot index to loc.
  // REQUIRES: index >= 0.
  void addObject(int index, U_Location const& loc) {
    unsigned long slot = static_cast<unsigned long>(index);
    if (slot == m_locations.size()) {
      if (m_locations.empty()) m_locations.reserve(kFirstCapacity);
      m_locations.emplace_back();  // the usual case: the next slot in order
    } else if (slot > m_locations.size()) {
      m_locations.resize(slot + 1);
    }
    m_locations[slot] = loc;
  }
  int size() const { return static_cast<int>(m_locations.size()); }

 private:
  static constexpr std::size_t kFirstCapacity = 16;
  std::vector<U_Location> m_locations;
};

// Opaque base of the cache set that an R_Reader owns; R_ReaderUtilData is the one concrete kind.
class R_ReaderData {
 public:
  virtual ~R_ReaderData();
};

class R_ReaderUtilData : public R_ReaderData {
 public:
  // Clears identifiers, file names and locations, in that order.
  void resetData();

  R_ReaderSimpleData<U_Identifier> identifiers;
  R_ReaderSimpleData<U_Filename> filenames;
  R_ReaderLocData locations;

  // The location data of the last location without context properties that was read, and its file: the next
  // such location in the same file shares it (data objects are immutable; for isSameMemory see
  // claimSharedPosition).
  U_Filename plainFile;
  U_BPtr<U_LocationData> plainData;

  // The data object of a location in `file` whose only context is the include location `incl`: one object per
  // file and include location for the locations of this reader (a header's diagnostics of one translation unit
  // share it, as plain locations share theirs). Remembers the last few such pairs.
  U_BPtr<U_LocationData> includedData(U_Filename const& file, U_Location const& incl);

  // Whether a location body read in this session may use the shared data object `data` at (line, column): true
  // the first time the position is claimed on that object. Two locations written separately are two locations
  // (isSameMemory false) even at one position; sharing the data object as well would make them one, so the second
  // gets a data object of its own. Positions are remembered by a 32-bit fingerprint: a fingerprint collision only
  // costs a data object.
  bool claimSharedPosition(void const* data, int line, int column) {
    if (2 * (m_ClaimedCount + 1) > m_Claimed.size()) growClaimed();
    // One multiplication mixes every bit of the pair into the upper half of the product, which is kept.
    std::uint64_t const key = reinterpret_cast<std::uintptr_t>(data) ^
                              ((static_cast<std::uint64_t>(static_cast<std::uint32_t>(line)) << 32) |
                               static_cast<std::uint32_t>(column));
    std::uint32_t f = static_cast<std::uint32_t>((key * 0x9e3779b97f4a7c15ull) >> 32);
    if (f == 0) f = 1;
    std::size_t const mask = m_Claimed.size() - 1;
    for (std::size_t i = f & mask;; i = (i + 1) & mask) {
      if (m_Claimed[i] == f) return false;
      if (m_Claimed[i] == 0) {
        m_Claimed[i] = f;
        ++m_ClaimedCount;
        return true;
      }
    }
  }

  // Depth of the nested values (locations, message lists) being read right now; see R_NestingGuard.
  int nestingDepth = 0;

 private:
  struct IncludedData {
    U_Filename file;
    U_Location incl;
    U_BPtr<U_LocationData> data;
  };
  static constexpr std::size_t kIncludedData = 8;
  std::array<IncludedData, kIncludedData> m_Included;
  std::size_t m_NextIncluded = 0;  // the entry replaced next

  void growClaimed();
  // Fingerprints of the claimed (data object, position) pairs: open addressing, 0 marks a free slot; the size is
  // 0 or a power of two at least twice the count.
  std::vector<std::uint32_t> m_Claimed;
  std::size_t m_ClaimedCount = 0;
};

// The cache set of reader, by reference.
R_ReaderUtilData& R_getReaderUtilData(R_Reader const& reader);

#endif
