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
  if (length >= std::size_t(U_KeyStorage<char>::kMaxKeyLength)) throw std::length_error("identifier too long");
  // With characters pending the identifier is of pending + text, which the index does not know.
  if (table.getStorage().pendingLength() != 0) return U_Identifier(table.getKey(text, int(length))->key);
  std::uint64_t hash = indexHash(text, length);
  if (char const* found = findIndexed(text, hash)) return U_Identifier(found);
  char const* key = table.getKey(text, int(length))->key;
  addIndexed(key, hash);
  return U_Identifier(key);
}

char const* U_IdentifierTable::findIndexed(char const* text, std::uint64_t hash) const {
  if (index.empty()) return nullptr;
  std::size_t mask = index.size() - 1;
  for (std::size_t i = std::size_t(hash) & mask;; i = (i + 1) & mask) {
    IndexSlot const& slot = index[i];
    if (!slot.text) return nullptr;
    if (slot.hash == hash && std::strcmp(slot.text, text) == 0) return slot.text;
  }
}

void U_IdentifierTable::addIndexed(char const* text, std::uint64_t hash) {
  if (2 * (indexed + 1) > index.size()) {
    std::vector<IndexSlot> old(index.empty() ? 64 : 2 * index.size(), IndexSlot{0, nullptr});
    old.swap(index);
    std::size_t mask = index.size() - 1;
    for (IndexSlot const& slot : old) {
      if (!slot.text) continue;
      std::size_t i = std::size_t(slot.hash) & mask;
      while (index[i].text) i = (i + 1) & mask;
      index[i] = slot;
    }
  }
  std::size_t mask = index.size() - 1;
  std::size_t i = std::size_t(hash) & mask;
  while (index[i].text) i = (i + 1) & mask;
  index[i] = IndexSlot{hash, text};
  ++indexed;
}

U_IdentifierTable& U_getIdentifierTable() {
  static U_IdentifierTable table;
  return table;
}

U_Identifier U_getIdentifier(char const* text) { return U_getIdentifierTable().getIdentifier(text); }

U_Identifier U_getIdentifier(U_String const& text) { return U_getIdentifierTable().getIdentifier(text.c_str()); }
