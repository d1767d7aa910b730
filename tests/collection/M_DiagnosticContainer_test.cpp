#include "collection/M_DiagnosticContainer.h"

#include <gtest/gtest.h>

#include <set>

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

// Whatever order equal and unequal diagnostics arrive in (the order an analyser writes them, its reverse, or
// shuffled, with removals in between), the groups are those of a container filled by searching the whole map.
TEST_F(DiagnosticContainerTest, InsertOrderDoesNotChangeTheGroups) {
  // A header reached from two translation units: its diagnostics fold whichever unit reported them.
  U_BPtr<U_LocationData> const fromA =
      U_getLocationDataWithInclLoc(U_Location(colltest::file("/p/a.c"), 1, 1), colltest::file("/p/i.h"));
  U_BPtr<U_LocationData> const fromB =
      U_getLocationDataWithInclLoc(U_Location(colltest::file("/p/b.c"), 1, 1), colltest::file("/p/i.h"));
  std::vector<U_BPtr<M_Diagnostic>> reported;
  for (int line = 1; line <= 40; ++line) {
    reported.push_back(diag("/p/a.c", line, 1, 10, {"x"}));
    if (line % 3 == 0) reported.push_back(diag("/p/a.c", line, 1, 10, {"x"}));  // folds into the one before
    if (line % 4 == 0) reported.push_back(diag("/p/a.c", line, 1, 11));         // right after it
    if (line % 5 == 0) reported.push_back(diag("/p/h.h", line, 2, 10));         // another file in between
    if (line % 2 == 0) {
      // Included: at one position, the same message with other parameters, and the same again from unit B.
      int const at = (line * 7) % 11;
      reported.push_back(diag(U_Location(fromA, at, 3), 12, {"p"}));
      reported.push_back(diag(U_Location(fromA, at, 3), 12, {std::to_string(line)}));
      reported.push_back(diag(U_Location(fromB, at, 3), 12, {"p"}));
    }
  }
  struct Case {
    char const* name;
    std::vector<std::size_t> order;
  };
  std::vector<std::size_t> forward(reported.size());
  for (std::size_t i = 0; i < forward.size(); ++i) forward[i] = i;
  std::vector<std::size_t> backward(forward.rbegin(), forward.rend());
  std::vector<std::size_t> shuffled = forward;
  for (std::size_t i = 0; i < shuffled.size(); ++i) std::swap(shuffled[i], shuffled[(i * 7919 + 13) % shuffled.size()]);
  Case const cases[] = {{"forward", forward}, {"backward", backward}, {"shuffled", shuffled}};

  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    M_DiagnosticContainer container;
    std::size_t removed = 0;
    for (std::size_t k = 0; k < c.order.size(); ++k) {
      container.insert(reported[c.order[k]]);
      // Removing groups now and then must not leave insert() pointing at a removed group.
      if (k == c.order.size() / 2) {
        removed += container.count_duplicates(reported[c.order[k]]);
        container.erase_group(reported[c.order[k]]);
      }
      if (k == c.order.size() / 3) {
        container.remove_value(reported[c.order[k]]);
        ++removed;
      }
    }
    for (std::size_t k = 0; k < c.order.size(); ++k) {
      if (k == c.order.size() / 2 || k == c.order.size() / 3) container.insert(reported[c.order[k]]);
    }
    ASSERT_EQ(container.groupCount(), 40u + 10u + 8u + 11u + 20u);
    U_BPtr<M_Diagnostic> const* previous = nullptr;
    std::size_t members = 0;
    for (auto const& g : container.groups()) {
      if (previous != nullptr) {
        EXPECT_EQ(M_orderDiagnosticByLoc(*previous, g.first), -1);
      }
      for (auto const& m : g.second.members()) EXPECT_EQ(M_orderDiagnosticByLoc(m, g.first), 0);
      previous = &g.first;
      members += g.second.members().size();
    }
    EXPECT_EQ(members, reported.size() - removed + 2);
  }
}

// Removing the members of one contributor (tag 1) takes out the groups only it reported and reports each surviving
// group whose first member went; afterwards, and in a copy, inserts find every surviving group again, header
// groups included, and create the removed ones anew, as in a container that never held the removed members.
TEST_F(DiagnosticContainerTest, RemovedMembersLeaveNoTraceForLaterInserts) {
  U_BPtr<U_LocationData> const included =
      U_getLocationDataWithInclLoc(U_Location(colltest::file("/p/a.c"), 1, 1), colltest::file("/p/i.h"));
  struct Member {
    U_BPtr<M_Diagnostic> d;
    std::uint64_t tag;
  };
  std::vector<Member> const members = {
      {diag("/p/a.c", 1, 1, 10), 1},  // only from 1: removed
      {diag("/p/a.c", 2, 1, 10), 1},  // first from 1, then from 2: a new first member
      {diag("/p/a.c", 2, 1, 10), 2},
      {diag("/p/a.c", 3, 1, 10), 2},  // first from 2: unchanged
      {diag("/p/a.c", 3, 1, 10), 1},
      {diag(U_Location(included, 4, 2), 12, {"p"}), 1},  // header group, only from 1: removed
      {diag(U_Location(included, 5, 2), 12, {"p"}), 1},  // header group with a new first member
      {diag(U_Location(included, 5, 2), 12, {"p"}), 2},
  };
  M_DiagnosticContainer c;
  for (Member const& m : members) c.insert(m.d, m.tag);
  std::vector<U_BPtr<M_Diagnostic>> newFirst;
  c.removeMembersIf([](U_BPtr<M_Diagnostic> const&, std::uint64_t tag) { return tag == 1; },
                    [&newFirst](M_DiagnosticContainer::GroupIter const& g) { newFirst.push_back(g->front()); });
  // The groups are visited in the order of their files' identities (record addresses), so compare without order.
  std::set<void const*> reported;
  for (U_BPtr<M_Diagnostic> const& d : newFirst) reported.insert(d.getHandle());
  EXPECT_EQ(newFirst.size(), 2u);
  EXPECT_EQ(reported, (std::set<void const*>{members[2].d.getHandle(), members[7].d.getHandle()}));
  EXPECT_EQ(c.groupCount(), 3u);

  M_DiagnosticContainer copy(c);
  for (M_DiagnosticContainer* target : {&c, &copy}) {
    SCOPED_TRACE(target == &c ? "container" : "copy");
    std::size_t created = 0;
    for (Member const& m : members) created += target->insert(m.d, 3).second ? 1 : 0;
    EXPECT_EQ(created, 2u);
    EXPECT_EQ(target->groupCount(), 5u);
    EXPECT_EQ(target->count_duplicates(members[6].d), 3u);
    EXPECT_EQ(target->count_duplicates(members[5].d), 1u);
  }
}

// A group keeps each member's tag through growth, copying and removal, whether it holds one member or many.
TEST_F(DiagnosticContainerTest, GroupTagsFollowTheirMembers) {
  auto a = diag("/p/a.c", 1, 1, 1);
  auto b = diag("/p/a.c", 1, 1, 1);
  auto c = diag("/p/a.c", 1, 1, 1);
  M_DiagnosticGroup group;
  group.append(a, 7);
  EXPECT_EQ(group.tag(0), 7u);
  group.append(b, 8);
  group.append(c, (std::uint64_t(1) << 62) + 9);
  M_DiagnosticGroup copy(group);
  EXPECT_EQ(copy.tag(1), 8u);
  EXPECT_EQ(copy.tag(2), (std::uint64_t(1) << 62) + 9);

  group.removeIf([&](U_BPtr<M_Diagnostic> const& m, std::uint64_t) { return m.getHandle() == a.getHandle(); });
  ASSERT_EQ(group.members().size(), 2u);
  EXPECT_EQ(group.tag(0), 8u);
  group.removeIf([](U_BPtr<M_Diagnostic> const&, std::uint64_t tag) { return tag == 8; });
  ASSERT_EQ(group.members().size(), 1u);
  EXPECT_EQ(group.members()[0].getHandle(), c.getHandle());
  EXPECT_EQ(group.tag(0), (std::uint64_t(1) << 62) + 9);
  // A member added to the vector directly has no tag.
  group.members().push_back(a);
  EXPECT_EQ(group.tag(1), 0u);
  group.append(b, 5);
  EXPECT_EQ(group.tag(0), (std::uint64_t(1) << 62) + 9);
  EXPECT_EQ(group.tag(2), 5u);
  // The highest bit of a tag is not kept.
  M_DiagnosticGroup high;
  high.append(a, ~std::uint64_t(0));
  EXPECT_EQ(high.tag(0), M_DiagnosticGroup::kTagMask);

  M_DiagnosticGroup moved(std::move(copy));
  EXPECT_EQ(moved.members().size(), 3u);
  EXPECT_EQ(moved.tag(0), 7u);
  moved = group;
  EXPECT_EQ(moved.tag(2), 5u);
}

// An iterator is set once it was given a position, the end position and the begin of an empty vector included.
TEST_F(DiagnosticContainerTest, FlaggedIteratorsKnowWhetherTheyWereSet) {
  M_DiagnosticContainer c;
  EXPECT_FALSE(M_DiagnosticContainer::GroupIter().isSet());
  M_DiagnosticContainer::ConstGroupIter end = c.groupsEnd();
  EXPECT_TRUE(end.isSet());
  EXPECT_FALSE(end == M_DiagnosticContainer::ConstGroupIter());
  EXPECT_TRUE(M_DiagnosticContainer::ConstGroupIter() == M_DiagnosticContainer::ConstGroupIter());
  M_GroupIterVector empty;
  M_IndexPosition begin(empty.cbegin());
  EXPECT_TRUE(begin.isSet());
  EXPECT_FALSE(begin == M_IndexPosition());
  // Group iterators are stored by the million in the indices: they cost no more than the map iterator.
  EXPECT_EQ(sizeof(M_DiagnosticContainer::GroupIter), sizeof(M_DiagnosticContainer::Groups::iterator));
}
