// U_NumberRangeList parses number-range lists such as "1,3-5,10" and appends the numbers to a vector it does not
// own. Parsing never fails: any non-digit other than '-' separates numbers, an empty digit run reads as 0, digit
// runs too large for an int read as the largest int, and a range spanning more than 20000 steps is cut to 20000
// numbers with a warning on the standard error stream.
#ifndef VELK_UTIL_U_NUMBERRANGELIST_H
#define VELK_UTIL_U_NUMBERRANGELIST_H

#include <istream>
#include <vector>

#include "util/U_String.h"

class U_NumberRangeList {
 public:
  // The widest range accepted whole, in steps (hi - lo).
  static constexpr int kMaxRangeSteps = 20000;
  // The count of numbers an over-long range is cut to.
  static constexpr int kTruncatedCount = 20000;

  // REQUIRES: target outlives this object.
  explicit U_NumberRangeList(std::vector<int>& target) : target(target) {}

  // Appends the numbers that text lists to the target, in text order; a range lo-hi with lo > hi is read as hi-lo.
  void parseRangeList(U_String const& text);

 private:
  std::vector<int>& target;
};

// Reads one whitespace-delimited word and, when it is not empty, parses it into the list's target.
std::istream& operator>>(std::istream& is, U_NumberRangeList list);

#endif
