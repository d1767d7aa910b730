// The two region rules on plain positions, and the interval index checked against a direct evaluation of the rules.
#include "suppression/M_SuppressionIndex.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

namespace {

M_SuppressionRange region(int sl, int sc, int el, int ec) { return {{sl, sc}, {el, ec}}; }

struct RuleCase {
  char const* what;
  M_SuppressionRange range;
  int line;
  int column;
  bool comment;
  bool baseline;
};

TEST(SuppressionRules, CommentAndBaselineTable) {
  RuleCase const cases[] = {
      // Lines 10..12, end column 0: the whole of lines 10 and 11, nothing of line 12.
      {"eol0 first line, col 1", region(10, 7, 12, 0), 10, 1, true, false},
      {"eol0 middle line", region(10, 7, 12, 0), 11, 500, true, false},
      {"eol0 end line", region(10, 7, 12, 0), 12, 0, false, false},
      {"eol0 before", region(10, 7, 12, 0), 9, 7, false, false},
      {"eol0 start position", region(10, 7, 12, 0), 10, 7, true, true},
      // End column 5: line 12 up to column 5.
      {"ec5 col 5", region(10, 1, 12, 5), 12, 5, true, false},
      {"ec5 col 6", region(10, 1, 12, 5), 12, 6, false, false},
      {"ec5 line 13", region(10, 1, 12, 5), 13, 1, false, false},
      {"ec5 start line before start col", region(10, 4, 12, 5), 10, 1, true, false},
      // Single-line region: every column is >= 4 or <= 8.
      {"single col 1", region(10, 4, 10, 8), 10, 1, true, false},
      {"single col 100", region(10, 4, 10, 8), 10, 100, true, false},
      {"single other line", region(10, 4, 10, 8), 11, 5, false, false},
      // Single line with start after end: the gap between them is not covered.
      {"inverted single gap", region(10, 8, 10, 4), 10, 6, false, false},
      {"inverted single low", region(10, 8, 10, 4), 10, 4, true, false},
      {"inverted single high", region(10, 8, 10, 4), 10, 8, true, true},
      // Single line with end column 0 is not adjusted: columns <= 0 or >= start.
      {"single ec0 col 0", region(10, 4, 10, 0), 10, 0, true, false},
      {"single ec0 col 2", region(10, 4, 10, 0), 10, 2, false, false},
      // Two lines with end column 0: the whole start line only.
      {"next-line eol0", region(10, 4, 11, 0), 10, 1, true, false},
      {"next-line eol0 end line", region(10, 4, 11, 0), 11, 0, false, false},
      // End before start: nothing.
      {"backwards", region(10, 1, 8, 3), 9, 1, false, false},
      {"backwards start", region(10, 1, 8, 3), 10, 1, false, false},
      // Baseline positions: exact start only.
      {"baseline exact", region(20, 3, 20, 3), 20, 3, true, true},
      {"baseline next col", region(20, 3, 20, 3), 20, 4, true, false},
      {"baseline next line", region(20, 3, 20, 3), 21, 3, false, false},
      // Extreme values must not overflow.
      {"int min end line", region(INT_MAX, 0, INT_MIN, 0), INT_MIN, 0, false, false},
      {"int max lines", region(INT_MAX - 1, 0, INT_MAX, 0), INT_MAX - 1, INT_MAX, true, false},
  };
  for (RuleCase const& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(M_matchesCommentRule(c.range, c.line, c.column), c.comment);
    EXPECT_EQ(M_matchesBaselineRule(c.range, c.line, c.column), c.baseline);
  }
}

TEST(SuppressionIndex, WideMessageRangesAreIntervals) {
  M_SuppressionIndex index(M_SuppressionIndex::CommentRule);
  index.add(1, 2000000000, region(1, 1, 1, 10));
  index.add(1234, 1234, region(5, 0, 7, 0));
  index.add(50, 40, region(1, 1, 100, 1));  // empty range
  EXPECT_TRUE(index.matches(1, 1, 3));
  EXPECT_TRUE(index.matches(2000000000, 1, 3));
  EXPECT_FALSE(index.matches(2000000001, 1, 3));
  EXPECT_FALSE(index.matches(0, 1, 3));
  EXPECT_FALSE(index.matches(45, 50, 1));
  EXPECT_TRUE(index.matches(1234, 6, 99));
  EXPECT_FALSE(index.matches(1233, 6, 99));
  EXPECT_FALSE(index.matches(1234, 7, 0));
  EXPECT_EQ(index.size(), 3u);

  index.add(INT_MIN, INT_MAX, region(300, 2, 300, 2));
  EXPECT_TRUE(index.matches(INT_MIN, 300, 2));
  EXPECT_TRUE(index.matches(INT_MAX, 300, 1));
  index.clear();
  EXPECT_FALSE(index.matches(1234, 6, 99));
}

// Random entries and queries: the index must give exactly what evaluating every entry's rule gives.
TEST(SuppressionIndex, AgreesWithDirectEvaluation) {
  std::mt19937 rng(7);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (M_SuppressionIndex::Rule rule : {M_SuppressionIndex::CommentRule, M_SuppressionIndex::BaselineRule}) {
    for (int round = 0; round < 30; ++round) {
      M_SuppressionIndex index(rule);
      struct Added {
        int from, to;
        M_SuppressionRange range;
      };
      std::vector<Added> added;
      auto direct = [&](int m, int l, int c) {
        for (Added const& a : added) {
          bool hit = rule == M_SuppressionIndex::CommentRule ? M_matchesCommentRule(a.range, l, c)
                                                             : M_matchesBaselineRule(a.range, l, c);
          if (a.from <= m && m <= a.to && hit) return true;
        }
        return false;
      };
      int n = pick(0, 25);
      for (int i = 0; i < n; ++i) {
        int from = pick(0, 30);
        int to = pick(0, 3) == 0 ? from : from + pick(-3, 15);
        M_SuppressionRange r = region(pick(1, 12), pick(0, 6), pick(1, 14), pick(0, 6));
        added.push_back({from, to, r});
        index.add(from, to, r);
        if (pick(0, 4) == 0) {
          // Interleave queries with additions so the rebuild after a change is exercised too.
          int m = pick(0, 40), l = pick(0, 15), c = pick(0, 7);
          ASSERT_EQ(index.matches(m, l, c), direct(m, l, c))
              << "round " << round << " m " << m << " l " << l << " c " << c;
        }
      }
      for (int m = -1; m <= 46; ++m) {
        for (int l = 0; l <= 15; ++l) {
          for (int c = 0; c <= 7; ++c) {
            ASSERT_EQ(index.matches(m, l, c), direct(m, l, c))
                << "rule " << rule << " round " << round << " m " << m << " l " << l << " c " << c;
          }
        }
      }
    }
  }
}

}  // namespace
