// Message keys: reading a record's message list, adding and removing pairs, coverage.
#include "suppression/M_MessageKey.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Copies the key's pairs in iteration order, so a test compares the whole list, order included.
std::vector<std::pair<int, int>> pairs(M_MessageKey const& key) { return {key.begin(), key.end()}; }

TEST(MessageKey, ConstructFromString) {
  struct Case {
    char const* what;
    std::vector<std::pair<U_String, U_String>> texts;
    std::vector<std::pair<int, int>> expected;
  };
  // The rows show the parsing rules. A lower text that parses to 0, or has no leading digits,
  // drops the pair. An upper text without digits repeats the lower bound. Values beyond int clamp
  // to INT_MAX or INT_MIN.
  Case const cases[] = {
      {"single, zero start, range, non-number skipped",
       {{"12", ""}, {"0", "5"}, {"20", "25"}, {"x", "3"}},
       {{12, 12}, {20, 25}}},
      {"leading digits only", {{"7abc", "9z"}}, {{7, 9}}},
      {"upper bound without digits means single", {{"30", "-"}}, {{30, 30}}},
      {"bounds kept as given, even reversed", {{"50", "40"}}, {{50, 40}}},
      {"white space and sign as atoi", {{"  +8", " -2"}}, {{8, -2}}},
      {"out of range clamps", {{"99999999999", "-99999999999"}}, {{INT_MAX, INT_MIN}}},
      {"wide range is one pair", {{"1", "2000000000"}}, {{1, 2000000000}}},
      {"empty list", {}, {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    M_MessageKey key;
    key.constructFromString(c.texts);
    EXPECT_EQ(pairs(key), c.expected);
    EXPECT_EQ(key.size(), c.expected.size());
  }
}

TEST(MessageKey, AddRemoveCovers) {
  M_MessageKey key;
  key.addMessage(10, 20);
  // Removing one number inside a range leaves the range whole: removal works on pairs, not on the
  // numbers they cover.
  key.removeMessage(15);
  EXPECT_EQ(key.size(), 1u);
  EXPECT_TRUE(key.covers(15));
  EXPECT_TRUE(key.covers(10));
  EXPECT_TRUE(key.covers(20));
  EXPECT_FALSE(key.covers(21));
  EXPECT_FALSE(key.covers(9));
  key.removeMessage(10, 20);
  EXPECT_EQ(key.size(), 0u);
  EXPECT_FALSE(key.covers(15));

  // Adding 5 twice leaves one {5, 5} pair, as the list checked below shows.
  key.addMessage(5);
  key.addMessage(5);
  key.addMessage(3, 8);  // overlapping pairs are not merged
  key.addMessage(9, 2);  // covers nothing
  EXPECT_EQ(pairs(key), (std::vector<std::pair<int, int>>{{3, 8}, {5, 5}, {9, 2}}));
  EXPECT_FALSE(key.covers(9));
  EXPECT_FALSE(key.covers(2));
  // Removing {5, 5} still leaves 5 covered through {3, 8}, and two pairs remain.
  key.removeMessage(5);
  EXPECT_TRUE(key.covers(5));
  EXPECT_EQ(key.size(), 2u);
}

}  // namespace
