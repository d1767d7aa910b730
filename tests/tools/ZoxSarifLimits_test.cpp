// Keeping SARIF within GitHub's upload limits: the most severe results of a run kept, and the log fitted to a gzipped
// size.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "output/SarifLimits.h"

namespace {

TEST(ZoxSarifLimitsTest, ABudgetKeepsTheMostSevereInReportOrder) {
  struct Case {
    std::size_t max;
    std::vector<std::int64_t> ranks;  // of results "0", "1", ... in report order
    std::string kept;
  };
  std::int64_t const note = zox::severityRank(true, 1);
  std::int64_t const warning = zox::severityRank(true, 4);
  std::int64_t const error = zox::severityRank(true, 7);
  std::int64_t const suppressedError = zox::severityRank(false, 9);
  std::int64_t const unknown = zox::severityRank(true, -1);
  std::vector<Case> const cases = {
      {3, {note, warning, error}, "012"},
      {2, {note, warning, error}, "12"},
      {2, {error, note, error, warning, error}, "02"},
      {1, {suppressedError, note}, "1"},
      {1, {unknown, note}, "1"},
      {2, {warning, warning, warning, warning, warning, warning, warning}, "01"},
      {0, {error}, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.kept);
    zox::ResultBudget budget(c.max);
    for (std::size_t i = 0; i < c.ranks.size(); ++i) budget.add(std::to_string(i), c.ranks[i]);
    std::string kept;
    for (zox::BudgetedResult const& result : budget.take()) kept += result.json;
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(budget.added(), c.ranks.size());
  }
}

TEST(ZoxSarifLimitsTest, ABudgetOfManyResultsHoldsAboutTwiceItsMaximum) {
  zox::ResultBudget budget(100);
  for (int i = 0; i < 100000; ++i) budget.add(std::to_string(i), zox::severityRank(true, i % 1000 == 7 ? 9 : 4));
  std::vector<zox::BudgetedResult> const kept = budget.take();
  ASSERT_EQ(kept.size(), 100u);
  EXPECT_EQ(kept.front().json, "7");
  EXPECT_EQ(kept.back().json, "99007");
}

// n pseudo-random lines of hex digits, which compress to about half.
std::string noise(std::size_t n) {
  std::mt19937 random(42);
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    for (int j = 0; j < 64; ++j) text += "0123456789abcdef"[random() % 16];
    text += '\n';
  }
  return text;
}

TEST(ZoxSarifLimitsTest, TheLogIsFittedToTheGzippedSize) {
  std::string const zeros(1 << 20, '0');
  EXPECT_LT(zox::gzippedSize(zeros), 4096u);
  EXPECT_GT(zox::gzippedSize(noise(1000)), 30000u);
  EXPECT_LT(zox::gzippedSize(noise(1000)), 40000u);
  EXPECT_EQ(zox::gzippedSize(""), 20u);  // the gzip header and trailer around an empty stream

  auto const build = [](std::size_t n) { return "{" + noise(n) + "}"; };
  std::string log;
  EXPECT_EQ(zox::fitGzipped(100, 1 << 20, build, log), 100u);
  EXPECT_EQ(log, build(100));
  std::size_t const limit = 10000;
  std::size_t const n = zox::fitGzipped(1000, limit, build, log);
  EXPECT_EQ(log, build(n));
  EXPECT_LE(zox::gzippedSize(log), limit);
  EXPECT_GT(zox::gzippedSize(build(n + 1)), limit);
  EXPECT_EQ(zox::fitGzipped(10, 5, build, log), 0u);
}

}  // namespace
