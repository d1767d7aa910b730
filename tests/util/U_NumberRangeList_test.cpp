/*
 * Tests that parsing a text of numbers and ranges appends the values to a caller's vector: comma,
 * semicolon and space separate items, an empty or unreadable item gives 0, a reversed range counts
 * upward, overlarge numbers clamp to INT_MAX, and a range longer than 20000 values is cut with a
 * warning on std::cerr.
 */
#include "util/U_NumberRangeList.h"

#include <gtest/gtest.h>

#include <climits>
#include <iostream>
#include <sstream>
#include <vector>

#include "support/TestSupport.h"

namespace {

std::vector<int> range(int lo, int hi) {
  std::vector<int> v;
  for (int i = lo; i <= hi; ++i) v.push_back(i);
  return v;
}

TEST(U_NumberRangeList, ParsesListsAndRanges) {
  struct Case {
    char const* text;
    std::vector<int> expected;
  };
  Case const cases[] = {
      {"1,3-5,10", {1, 3, 4, 5, 10}},
      {"5-3", {3, 4, 5}},
      {"7", {7}},
      {",5", {0, 5}},
      {"1,,2", {1, 0, 2}},
      {"1;2 3", {1, 2, 3}},
      {"4,", {4}},
      {"-2", {0, 1, 2}},
      {"1-3-5", {1, 2, 3, 5}},
      {"x", {0}},
      {"", {}},
      {"99999999999", {INT_MAX}},
      {"2147483646-99999999999", {INT_MAX - 1, INT_MAX}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    // The vector starts with 42 so each case shows that parsing appends after existing values
    // instead of replacing them.
    std::vector<int> out{42};
    velktest::StreamCapture err(std::cerr);
    U_NumberRangeList(out).parseRangeList(c.text);
    std::vector<int> expected{42};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(out, expected);
    EXPECT_EQ(err.text(), "");
  }
}

TEST(U_NumberRangeList, RangeLimit) {
  {
    std::vector<int> out;
    velktest::StreamCapture err(std::cerr);
    U_NumberRangeList(out).parseRangeList("0-20000");
    EXPECT_EQ(out, range(0, 20000));
    EXPECT_EQ(err.text(), "");
  }
  std::vector<int> out;
  velktest::StreamCapture err(std::cerr);
  // "30000-1" is read as 1-30000, which is cut to 1-20000 with the warning; the 7 after the comma
  // is still appended.
  U_NumberRangeList(out).parseRangeList("30000-1,7");
  std::vector<int> expected = range(1, 20000);
  expected.push_back(7);
  EXPECT_EQ(out, expected);
  EXPECT_EQ(err.text(),
            "\n\nWARNING: configured number range 1-30000 is too large.\n"
            "WARNING: Will truncate range to 1-20000.\n\n\n");
}

TEST(U_NumberRangeList, StreamReadsOneWord) {
  std::vector<int> out;
  std::istringstream in("2-4,9 11");
  in >> U_NumberRangeList(out);
  EXPECT_EQ(out, (std::vector<int>{2, 3, 4, 9}));
  in >> U_NumberRangeList(out) >> U_NumberRangeList(out);
  EXPECT_EQ(out, (std::vector<int>{2, 3, 4, 9, 11}));
  EXPECT_TRUE(in.fail());
}

}  // namespace
