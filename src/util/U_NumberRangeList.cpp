/*
 * Turns range-list text into numbers appended to the target: parseRangeList reads a number or
 * lo-hi pair from the front of the remaining text with readDigits, then drops it and one
 * separator.
 */
#include "util/U_NumberRangeList.h"

#include <climits>
#include <iostream>
#include <string>

namespace {

// Reads the run of decimal digits at text[pos...]; advances pos past it. An empty run reads as 0, a value too
// large for an int as INT_MAX.
int readDigits(std::string const& text, std::size_t& pos) {
  long long value = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    // Accumulation stops once past INT_MAX so the long long cannot overflow, but later digits are
    // still consumed.
    if (value <= INT_MAX) value = value * 10 + (text[pos] - '0');
  }
  return value > INT_MAX ? INT_MAX : int(value);
}

}  // namespace

void U_NumberRangeList::parseRangeList(U_String const& text) {
  std::string rest = text;
  while (!rest.empty()) {
    std::size_t pos = 0;
    int lo = readDigits(rest, pos);
    if (pos < rest.size() && rest[pos] == '-') {
      ++pos;
      int hi = readDigits(rest, pos);
      if (lo > hi) std::swap(lo, hi);
      // For example, "1-30000" has 29999 steps, which exceeds the limit, so cut = 1 + 19999 and
      // the numbers 1 to 20000 are appended.
      if (static_cast<long long>(hi) - lo > kMaxRangeSteps) {
        int cut = lo + (kTruncatedCount - 1);
        std::cerr << "\n\nWARNING: configured number range " << lo << "-" << hi << " "
                  << "is too large.\n"
                  << "WARNING: Will truncate range to " << lo << "-" << cut << ".\n\n"
                  << std::endl;
        hi = cut;
      }
      // A long long counter lets the loop end even when hi is INT_MAX.
      for (long long v = lo; v <= hi; ++v) target.push_back(int(v));
    } else {
      target.push_back(lo);
    }
    rest.erase(0, pos);
    if (rest.empty()) break;
    rest.erase(0, 1);
  }
}

std::istream& operator>>(std::istream& is, U_NumberRangeList list) {
  std::string word;
  if (is >> word) {
    if (!word.empty()) list.parseRangeList(word);
  }
  return is;
}
