/*
 * Implements the identifier table on the key table. A lookup of a whole text with nothing pending
 * first consults a hash index keyed by MurmurHash64A of the text and confirmed by strcmp, so a
 * repeated lookup does not walk the trie. Pending characters bypass the index.
 */
#include "util/U_Identifier.h"

#include <cstring>

#include "util/U_Hash.h"

namespace {

std::uint64_t indexHash(char const* text, std::size_t length) {
  return MurmurHash64A(text, int(length), 0x5bd1e995u);
}

}  // namespace

void U_IdentifierTable::pushString(char const* text) {
  if (!text) return;
  for (; *text; ++text) table.push(*text);
}

U_Identifier U_IdentifierTable::getIdentifier() { return U_Identifier(table.getKey()->key); }

U_Identifier U_IdentifierTable::getIdentifier(char const* text) {
  if (!text) text = "";
  std::size_t length = std::strlen(text);
  // Rejecting the text here, before anything is pushed, leaves the table unchanged when the text
  // is too long.
  if (length >= std::size_t(U_KeyStorage<char>::kMaxKeyLength)) throw std::length_error("identifier too long");
  // With characters pending the identifier is of pending + text, which the index does not know.
  if (table.getStorage().pendingLength() != 0) return U_Identifier(table.getKey(text, int(length))->key);
  std::uint64_t const hash = indexHash(text, length);
  // The stored text is compared because equal hashes do not prove equal text.
  char const* const found = index.find(hash, [text](char const* key) { return std::strcmp(key, text) == 0; });
  if (found != nullptr) return U_Identifier(found);
  // Only texts that reach the trie with nothing pending are indexed, so each index entry maps a
  // whole text to its stored key.
  char const* key = table.getKey(text, int(length))->key;
  index.insert(hash, key);
  return U_Identifier(key);
}

U_IdentifierTable& U_getIdentifierTable() {
  static U_IdentifierTable table;
  return table;
}

U_Identifier U_getIdentifier(char const* text) { return U_getIdentifierTable().getIdentifier(text); }

U_Identifier U_getIdentifier(U_String const& text) { return U_getIdentifierTable().getIdentifier(text.c_str()); }
