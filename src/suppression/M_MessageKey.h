// M_MessageKey: the message numbers a suppression record lists, as an ordered set of (from, to) pairs of int,
// ordered by from and then to. A pair stands for every message number n with from <= n <= to; pairs are kept
// exactly as added (never merged, split or trimmed), and a pair with from > to covers nothing.
#ifndef VELK_SUPPRESSION_M_MESSAGEKEY_H
#define VELK_SUPPRESSION_M_MESSAGEKEY_H

#include <cstddef>
#include <set>
#include <utility>
#include <vector>

#include "util/U_String.h"

class M_MessageKey {
 public:
  typedef std::pair<int, int> Range;
  typedef std::set<Range> Ranges;
  typedef Ranges::iterator iterator;
  typedef Ranges::const_iterator const_iterator;

  M_MessageKey() {}

  iterator begin() { return m_ranges.begin(); }
  iterator end() { return m_ranges.end(); }
  const_iterator begin() const { return m_ranges.begin(); }
  const_iterator end() const { return m_ranges.end(); }
  std::size_t size() const { return m_ranges.size(); }

  // Adds the pair (n, n).
  void addMessage(int n) { addMessage(n, n); }
  // Adds the pair (from, to) unchanged: no check that from <= to, no merging with overlapping pairs.
  void addMessage(int from, int to) { m_ranges.insert(Range(from, to)); }

  // Removes the pair (n, n) if present; a wider pair containing n stays.
  void removeMessage(int n) { removeMessage(n, n); }
  // Removes exactly the pair (from, to) if present.
  void removeMessage(int from, int to) { m_ranges.erase(Range(from, to)); }

  // Returns whether some pair has from <= n <= to.
  bool covers(int n) const;

  // Adds the pairs of a record's message list, in order: a = the number the first text begins with, b = that of
  // the second (0 when a text does not begin with a number, as atoi reads it; values beyond the int range are
  // clamped to it instead of overflowing). A pair with a = 0 is skipped; otherwise (a, b) is added, or (a, a) when
  // b is 0.
  void constructFromString(std::vector<std::pair<U_String, U_String>> const& messages);

 private:
  Ranges m_ranges;
};

// Reads a number as atoi does (leading white space, an optional sign, then decimal digits; 0 when there are none),
// clamping a value outside the int range to INT_MIN or INT_MAX.
int M_parseMessageNumber(U_String const& text);

#endif  // VELK_SUPPRESSION_M_MESSAGEKEY_H
