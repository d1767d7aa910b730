#include "util/U_Identifier.h"

#include <cstring>

void U_IdentifierTable::pushString(char const* text) {
  if (!text) return;
  for (; *text; ++text) table.push(*text);
}

U_Identifier U_IdentifierTable::getIdentifier() { return U_Identifier(table.getKey()->key); }

U_Identifier U_IdentifierTable::getIdentifier(char const* text) {
  if (!text) text = "";
  std::size_t length = std::strlen(text);
  if (length >= std::size_t(U_KeyStorage<char>::kMaxKeyLength)) throw std::length_error("identifier too long");
  return U_Identifier(table.getKey(text, int(length))->key);
}

U_IdentifierTable& U_getIdentifierTable() {
  static U_IdentifierTable table;
  return table;
}

U_Identifier U_getIdentifier(char const* text) { return U_getIdentifierTable().getIdentifier(text); }

U_Identifier U_getIdentifier(U_String const& text) { return U_getIdentifierTable().getIdentifier(text.c_str()); }
