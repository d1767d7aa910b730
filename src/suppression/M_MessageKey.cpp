// Message keys of suppression records; see M_MessageKey.h.
#include "suppression/M_MessageKey.h"

#include <cctype>
#include <climits>

bool M_MessageKey::covers(int n) const {
  // Only pairs with from <= n can cover n; they form a prefix of the set.
  for (Range const& r : m_ranges) {
    // Pairs are sorted by from, so the first pair with from > n ends the search. With
    // (1,5),(3,3),(8,9) and n = 7, the first two fail and (8,9) stops the loop, giving false.
    if (r.first > n) break;
    if (n <= r.second) return true;
  }
  return false;
}

void M_MessageKey::constructFromString(std::vector<std::pair<U_String, U_String>> const& messages) {
  for (auto const& m : messages) {
    int a = M_parseMessageNumber(m.first);
    if (a == 0) continue;
    int b = M_parseMessageNumber(m.second);
    addMessage(a, b == 0 ? a : b);
  }
}

int M_parseMessageNumber(U_String const& text) {
  std::size_t i = 0;
  std::size_t const n = text.size();
  while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Capping at INT_MAX + 1 keeps a long digit run from overflowing long long. It still lets
    // "-2147483648" come out as INT_MIN exactly.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}
