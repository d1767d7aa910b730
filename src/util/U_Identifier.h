// Interned identifiers. U_IdentifierTable stores every distinct identifier text once (on a U_KeyTable<char>) and
// U_Identifier is a pointer to that text: the same text always yields the same pointer, so equality and order are
// one pointer comparison (the order is fixed within a process but not alphabetical). The process-wide table lives
// from first use until process exit; identifiers may be copied and kept anywhere. Not thread-safe.
#ifndef VELK_UTIL_U_IDENTIFIER_H
#define VELK_UTIL_U_IDENTIFIER_H

#include <cstddef>
#include <functional>
#include <ostream>

#include "util/U_KeyTable.h"
#include "util/U_OpenHashTable.h"
#include "util/U_String.h"

class U_Identifier {
 public:
  // Unset (no text).
  U_Identifier() : text(nullptr) {}
  // REQUIRES: text is null or a text held by an identifier table.
  explicit U_Identifier(char const* text) : text(text) {}

  bool isSet() const { return text != nullptr; }
  // The NUL-terminated text; "" for an unset identifier.
  char const* c_str() const { return text ? text : ""; }
  U_String str() const { return U_String(c_str()); }
  // The table's text pointer (null when unset).
  char const* getHandle() const { return text; }

  bool operator==(U_Identifier const& other) const { return text == other.text; }
  bool operator!=(U_Identifier const& other) const { return text != other.text; }
  bool operator<(U_Identifier const& other) const { return std::less<char const*>()(text, other.text); }

 private:
  char const* text;
};

inline std::ostream& operator<<(std::ostream& os, U_Identifier const& id) { return os << id.c_str(); }

namespace std {
template <>
struct hash<U_Identifier> {
  size_t operator()(U_Identifier const& id) const { return hash<void const*>()(id.getHandle()); }
};
}  // namespace std

class U_IdentifierTable {
 public:
  // Appends one character to the pending identifier.
  void pushChar(char c) { table.push(c); }
  // Appends the characters of text up to, not including, the NUL; a null text appends nothing.
  void pushString(char const* text);
  // Drops the pending characters.
  void discard() { table.discard(); }
  // Finishes the pending identifier and returns it (the empty text when nothing is pending).
  U_Identifier getIdentifier();
  // The identifier of the pending characters followed by text. An identifier already present is found without
  // allocating anything when nothing is pending.
  U_Identifier getIdentifier(char const* text);

  U_KeyTable<char> const& getKeyTable() const { return table; }

 private:
  U_KeyTable<char> table;
  // A hash index over the identifiers returned by getIdentifier(char const*): the trie answers a look-up with one
  // dependent memory access per bit it tests, the index with about one in all. The trie stays the store and the
  // authority; the index never changes which identifier a text yields.
  U_OpenHashTable<char const*> index;
};

// The process-wide identifier table, created on first call and destroyed at process exit.
U_IdentifierTable& U_getIdentifierTable();
// U_getIdentifierTable().getIdentifier(text).
U_Identifier U_getIdentifier(char const* text);
U_Identifier U_getIdentifier(U_String const& text);

#endif
