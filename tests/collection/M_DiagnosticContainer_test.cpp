#include "collection/M_DiagnosticContainer.h"

#include <gtest/gtest.h>

#include "collection/CollectionTestSupport.h"
#include "collection/M_DiagnosticIndex.h"

using colltest::diag;

class DiagnosticContainerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { colltest::installGlobalOptions(); }
};

TEST_F(DiagnosticContainerTest, SameObjectTwiceMakesOneGroupOfTwo) {
  M_DiagnosticContainer c;
  auto d = diag("/p/a.c", 3, 1, 10);
  auto first = c.insert(d);
  auto second = c.insert(d);
  EXPECT_TRUE(first.second);
  EXPECT_FALSE(second.second);
  EXPECT_TRUE(first.first == second.first);
  EXPECT_EQ(c.groupCount(), 1u);
  EXPECT_EQ(c.count_duplicates(d), 2u);
}

TEST_F(DiagnosticContainerTest, EqualObjectsShareAGroupAndRemoveValueUsesIdentity) {
  M_DiagnosticContainer c;
  auto a = diag("/p/a.c", 3, 1, 10, {"x"});
  auto b = diag("/p/a.c", 3, 1, 10, {"x"});
  auto neverInserted = diag("/p/a.c", 3, 1, 10, {"x"});
  auto other = diag("/p/a.c", 3, 1, 10, {"y"});
  c.insert(a);
  c.insert(b);
  c.insert(other);
  EXPECT_EQ(c.groupCount(), 2u);
  EXPECT_EQ(c.count_duplicates(a), 2u);

  c.remove_value(neverInserted);
  EXPECT_EQ(c.count_duplicates(a), 2u);

  c.remove_value(a);
  ASSERT_EQ(c.duplicates(b).size(), 1u);
  EXPECT_EQ(c.duplicates(b)[0].getHandle(), b.getHandle());

  c.remove_value(b);
  EXPECT_EQ(c.count_duplicates(a), 0u);
  EXPECT_TRUE(c.duplicates(a).empty());
  EXPECT_EQ(c.groupCount(), 1u);

  c.erase_group(other);
  EXPECT_EQ(c.groupCount(), 0u);
  EXPECT_EQ(c.count_duplicates(c.groupsEnd()), 0u);
  EXPECT_TRUE(c.duplicates(M_DiagnosticContainer::ConstGroupIter()).empty());
}

TEST_F(DiagnosticContainerTest, GroupsFollowLocationNumberAndParameterOrder) {
  M_DiagnosticContainer c;
  auto late = diag("/p/a.c", 9, 1, 1);
  auto early = diag("/p/a.c", 2, 1, 1);
  auto higherNumber = diag("/p/a.c", 2, 1, 5);
  c.insert(late);
  c.insert(higherNumber);
  c.insert(early);
  std::vector<void const*> order;
  for (auto const& g : c.groups()) order.push_back(g.second.members().front().getHandle());
  std::vector<void const*> expected{early.getHandle(), higherNumber.getHandle(), late.getHandle()};
  EXPECT_EQ(order, expected);
}

// The ranges of (a, b, a) visit a's entries, then b's, then a's again; missing keys are skipped.
TEST_F(DiagnosticContainerTest, RangesVisitKeysInRequestOrder) {
  M_DiagnosticContainer c;
  auto a1 = diag("/p/a.c", 1, 1, 1);
  auto a2 = diag("/p/a.c", 2, 1, 1);
  auto b1 = diag("/p/b.c", 1, 1, 1);
  M_FileIndex index;
  index[colltest::file("/p/a.c")] = {c.insert(a1).first, c.insert(a2).first};
  index[colltest::file("/p/b.c")] = {c.insert(b1).first};

  M_DiagnosticRanges r;
  std::vector<U_Filename> keys{colltest::file("/p/a.c"), colltest::file("/p/missing.c"), colltest::file("/p/b.c"),
                               colltest::file("/p/a.c")};
  ASSERT_TRUE(M_DiagnosticIndex::equal_range(index, keys, r));
  std::vector<void const*> seen;
  for (auto it = r.first; it != r.second; ++it) seen.push_back((*it).getHandle());
  std::vector<void const*> expected{a1.getHandle(), a2.getHandle(), b1.getHandle(), a1.getHandle(), a2.getHandle()};
  EXPECT_EQ(seen, expected);

  M_DiagnosticRanges none;
  std::vector<U_Filename> missing{colltest::file("/p/missing.c")};
  EXPECT_FALSE(M_DiagnosticIndex::equal_range(index, missing, none));
  EXPECT_TRUE(none.first == none.second);
}
