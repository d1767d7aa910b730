// Interned strings. A U_SingletonStringStore<Compare> is a process-wide ordered set of texts (one store per
// comparison type), each with a lazily computed 64-bit hash; its records are never removed, so a record's address
// is a stable identity for the rest of the process. A hash index beside the ordered set finds the record of a text
// without walking the set (both comparison types treat exactly the byte-equal texts as equal). U_SingletonString<Store, Domain> is a pointer to such a
// record: copying is free and equality and order compare record addresses (one pointer comparison).
//
// Two comparison types exist: SimpleStringCompare (byte-wise) and FilenameStringCompare (the file-name order:
// shorter text first, texts of equal length byte-wise, case-sensitive). Two domains are in use: message level
// names (U_LevelString) and file paths (U_FileSingletonString). Not thread-safe.
#ifndef VELK_UTIL_U_SINGLETONSTRING_H
#define VELK_UTIL_U_SINGLETONSTRING_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string_view>

#include "util/U_Hash.h"
#include "util/U_OpenHashTable.h"
#include "util/U_String.h"

// Plain byte-wise lexicographic order.
struct SimpleStringCompare {
  bool operator()(U_String const& a, U_String const& b) const { return a < b; }
};

// The file-name order: the shorter text first; texts of equal length byte-wise (unsigned bytes). Names are
// case-sensitive, and normalisation leaves the text unchanged on this platform.
struct FilenameStringCompare {
  static bool isLessThan(char const* a, std::size_t aLength, char const* b, std::size_t bLength);
  static bool isLessThan(U_String const& a, U_String const& b) {
    return isLessThan(a.data(), a.size(), b.data(), b.size());
  }
  bool operator()(U_String const& a, U_String const& b) const { return isLessThan(a, b); }
};

template <class Compare>
class U_SingletonStringStore {
 public:
  typedef std::map<U_String, U_Hash64, Compare> Map;
  // One record: the constant text and its hash cache (0 = not computed yet).
  typedef typename Map::value_type Record;

  U_SingletonStringStore() {}
  virtual ~U_SingletonStringStore() {}
  U_SingletonStringStore(U_SingletonStringStore const&) = delete;
  U_SingletonStringStore& operator=(U_SingletonStringStore const&) = delete;

  // The process-wide store of this comparison type, created on first call and destroyed at process exit.
  static U_SingletonStringStore& getStore();

  // The record of text, inserted with hash 0 when no equal text is present. A null text counts as empty.
  Record* getString(char const* text) { return getString(U_String(text)); }
  Record* getString(U_String const& text) { return getString(text.data(), text.size()); }
  // The same for the length bytes at text (which need not end with a NUL).
  Record* getString(char const* text, std::size_t length) {
    std::uint64_t const hash = std::hash<std::string_view>()(std::string_view(text, length));
    Record* const found = index.find(hash, [text, length](Record const* r) {
      return r->first.size() == length && (length == 0 || r->first.compare(0, length, text, length) == 0);
    });
    if (found != nullptr) return found;
    U_String key(text, length);
    typename Map::iterator it = strings.lower_bound(key);
    if (it == strings.end() || strings.key_comp()(key, it->first)) it = strings.emplace_hint(it, key, U_Hash64(0));
    index.insert(hash, &*it);
    return &*it;
  }

  std::size_t size() const { return strings.size(); }

 private:
  Map strings;
  U_OpenHashTable<Record*> index;  // every record of strings, by the hash of its text
};

template <class Compare>
U_SingletonStringStore<Compare>& U_SingletonStringStore<Compare>::getStore() {
  static U_SingletonStringStore store;
  return store;
}

// The stores exist once, in the library.
extern template class U_SingletonStringStore<SimpleStringCompare>;
extern template class U_SingletonStringStore<FilenameStringCompare>;

template <class Store, class Domain>
class U_SingletonString {
 public:
  typedef typename Store::Record Record;

  // Unset; makes sure the store exists so that it outlives every value made afterwards.
  U_SingletonString() : record(nullptr) { Store::getStore(); }
  explicit U_SingletonString(Record* r) : record(r) {}

  static U_SingletonString getString(char const* text) { return U_SingletonString(Store::getStore().getString(text)); }
  static U_SingletonString getString(U_String const& text) {
    return U_SingletonString(Store::getStore().getString(text));
  }
  // The length bytes at text (which need not end with a NUL).
  static U_SingletonString getString(char const* text, std::size_t length) {
    return U_SingletonString(Store::getStore().getString(text, length));
  }

  bool isSet() const { return record != nullptr; }

  // str(), c_str(), length() and print() require a set string.
  U_String str() const { return record->first; }
  char const* c_str() const { return record->first.c_str(); }
  std::size_t length() const { return record->first.size(); }
  void print(std::ostream& os) const { os.write(record->first.data(), std::streamsize(record->first.size())); }

  // U_getStringHash64 of the text, computed once and cached in the record. A text whose hash is 0 is recomputed
  // on every call (0 marks "not computed"). Requires a set string.
  U_Hash64 getHash() const {
    if (record->second.get() == 0) record->second = U_getStringHash64(record->first.data(), record->first.size());
    return record->second;
  }

  bool compare_less(U_SingletonString const& other) const { return std::less<Record const*>()(record, other.record); }
  bool compare_not_eq(U_SingletonString const& other) const { return record != other.record; }
  void const* getHandle() const { return record; }
  static void swap(U_SingletonString& a, U_SingletonString& b) {
    Record* t = a.record;
    a.record = b.record;
    b.record = t;
  }

  bool operator==(U_SingletonString const& other) const { return record == other.record; }
  bool operator!=(U_SingletonString const& other) const { return record != other.record; }
  bool operator<(U_SingletonString const& other) const { return compare_less(other); }

 private:
  Record* record;
};

// Writes the text; an unset string writes nothing.
template <class Store, class Domain>
std::ostream& operator<<(std::ostream& os, U_SingletonString<Store, Domain> const& s) {
  if (s.isSet()) s.print(os);
  return os;
}

namespace std {
template <class Store, class Domain>
struct hash<U_SingletonString<Store, Domain>> {
  size_t operator()(U_SingletonString<Store, Domain> const& s) const { return hash<void const*>()(s.getHandle()); }
};
}  // namespace std

// Domain of message level names.
struct LevelStringDomain {};
// Domain of file paths.
struct U_FileSingletonMgrDomain {};

typedef U_SingletonStringStore<SimpleStringCompare> U_SimpleStringStore;
typedef U_SingletonStringStore<FilenameStringCompare> U_FilenameStringStore;
typedef U_SingletonString<U_SimpleStringStore, LevelStringDomain> U_LevelString;
typedef U_SingletonString<U_FilenameStringStore, U_FileSingletonMgrDomain> U_FileSingletonString;

#endif
