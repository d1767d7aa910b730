/*
 * Tests a singly linked list whose copies share cells: copying a list shares its cells, pushing
 * onto one list adds a new head without touching the cells it shares, and a cell is freed only
 * when no list reaches it any more. The counting element type makes this visible, because the
 * fixture zeroes the count before each test and expects it back at zero afterwards. So every test
 * must release everything it built, including through clear, pop_front and scope exit.
 */
#include "location/U_ConsList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An element that counts the live instances, to see exactly when cells free their elements.
struct Tracked {
  // Counts constructions, copies included, minus destructions; reset by the fixture before each
  // test.
  static int live;
  explicit Tracked(int v) : value(v) { ++live; }
  Tracked(Tracked const& o) : value(o.value) { ++live; }
  ~Tracked() { --live; }
  int value;
};
int Tracked::live = 0;

// Walks the list from head to tail, so the first value is the most recently pushed one.
std::vector<int> values(U_ConsList<Tracked> const& l) {
  std::vector<int> out;
  for (Tracked const& t : l) out.push_back(t.value);
  return out;
}

class ConsListTest : public ::testing::Test {
 protected:
  void SetUp() override { Tracked::live = 0; }
  void TearDown() override { EXPECT_EQ(Tracked::live, 0); }
};

// Trace: a is [2, 1] and b shares both cells. The pushes give a [4, 2, 1] and b [3, 2, 1], so four
// elements are live. Popping 3 from b frees it, because no other list reaches that cell.
TEST_F(ConsListTest, PushFrontBuildsHeadFirstAndCopiesAreIndependent) {
  U_ConsList<Tracked> a;
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a.size(), 0u);
  a.emplace_front(1);
  a.emplace_front(2);
  U_ConsList<Tracked> b = a;  // shares both cells
  EXPECT_EQ(b.getHandle(), a.getHandle());
  b.emplace_front(3);
  a.emplace_front(4);
  EXPECT_EQ(values(a), (std::vector<int>{4, 2, 1}));
  EXPECT_EQ(values(b), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(Tracked::live, 4);  // cells 1 and 2 are stored once

  b.pop_front();
  EXPECT_EQ(values(b), (std::vector<int>{2, 1}));
  EXPECT_EQ(Tracked::live, 3);
  EXPECT_EQ(b.front().value, 2);
  EXPECT_EQ(values(a.tail()), (std::vector<int>{2, 1}));
}

// The first element of the range becomes the head. The source vector's three elements stay live
// until the end of the test body, so the fixture's zero check still holds.
TEST_F(ConsListTest, RangeConstructionKeepsOrder) {
  std::vector<Tracked> in{Tracked(1), Tracked(2), Tracked(3)};
  U_ConsList<Tracked> l(in.begin(), in.end());
  EXPECT_EQ(values(l), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(l.size(), 3u);
  std::vector<Tracked> back = l.toVector();
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[2].value, 3);
}

// Releasing the longer list frees cells 4 and 3, then stops at cell 2, which shared still holds.
TEST_F(ConsListTest, ReleaseStopsAtFirstSharedCell) {
  U_ConsList<Tracked> shared;
  shared.emplace_front(1);
  shared.emplace_front(2);
  {
    U_ConsList<Tracked> longer = shared;
    longer.emplace_front(3);
    longer.emplace_front(4);
    EXPECT_EQ(Tracked::live, 4);
  }
  // Only the two cells of `longer` alone were freed.
  EXPECT_EQ(Tracked::live, 2);
  EXPECT_EQ(values(shared), (std::vector<int>{2, 1}));
  shared.clear();
  EXPECT_TRUE(shared.empty());
  EXPECT_EQ(Tracked::live, 0);
}

// Covers self-assignment, and assigning a list that reaches the target's own old cell, which must
// not be freed before the new cells are taken.
TEST_F(ConsListTest, AssignmentSelfAndShared) {
  U_ConsList<Tracked> a;
  a.emplace_front(1);
  U_ConsList<Tracked>& alias = a;
  a = alias;
  EXPECT_EQ(values(a), std::vector<int>{1});

  U_ConsList<Tracked> b = a;
  b.emplace_front(2);
  a = b;  // a's old cell is b's tail: still referenced
  EXPECT_EQ(values(a), (std::vector<int>{2, 1}));
  b = a.tail();
  EXPECT_EQ(values(b), std::vector<int>{1});
  b = U_ConsList<Tracked>();
  a = std::move(b);
  EXPECT_TRUE(a.empty());
}

// Pushing 0 to 999999 puts 999999 at the head, and 500000 pops leave 499999 at the head of tail.
// Freeing a million cells one call level per cell could exhaust the stack, so release must loop.
TEST_F(ConsListTest, MillionCellChainIsReleasedIteratively) {
  U_ConsList<int> l;
  for (int i = 0; i < 1000000; ++i) l.push_front(i);
  U_ConsList<int> tail = l;
  for (int i = 0; i < 500000; ++i) tail.pop_front();
  EXPECT_EQ(tail.front(), 499999);
  l.clear();  // frees the first half, stops at the cell `tail` holds
  EXPECT_EQ(tail.size(), 500000u);
  tail.clear();
  EXPECT_TRUE(tail.empty());
}

}  // namespace
