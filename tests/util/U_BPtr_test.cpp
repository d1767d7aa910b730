/*
 * Exercises two reference-counted handles. U_BPtr keeps its count inside the pointed-to U_Ref
 * object, which also carries a marker field, and deletes the object when the last handle goes.
 * U_XPtr keeps its count in a separate block that it shares between copies. The tests check
 * counting, self-assignment, reassignment, swapping, conversion from derived to base and ordering.
 */
#include "util/U_BPtr.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Counts its destructions so the tests can see when and how often an object dies.
struct Tracked : U_Ref {
  explicit Tracked(int* deaths) : deaths(deaths) {}
  ~Tracked() override { ++*deaths; }
  int* deaths;
};

// Gives the conversion test a derived type whose handles must turn into Tracked and U_Ref handles.
struct TrackedChild : Tracked {
  using Tracked::Tracked;
};

TEST(U_BPtr, CountsHandlesAndDeletesOnceWithTheLastOne) {
  int deaths = 0;
  Tracked* raw = new Tracked(&deaths);
  // A freshly built object starts at count 0; only handles raise the count.
  EXPECT_EQ(raw->count, 0u);
  EXPECT_EQ(raw->marker, 4711u);
  {
    U_BPtr<Tracked> a(raw);
    EXPECT_EQ(raw->count, 1u);
    {
      // Copy construction and copy assignment each add one, so a, b and c bring the count to 3.
      U_BPtr<Tracked> b = a;
      U_BPtr<Tracked> c;
      c = b;
      EXPECT_EQ(raw->count, 3u);
      EXPECT_TRUE(a == c);
    }
    EXPECT_EQ(raw->count, 1u);
    EXPECT_EQ(deaths, 0);
  }
  EXPECT_EQ(deaths, 1);
}

TEST(U_BPtr, SelfAssignmentKeepsTheObject) {
  int deaths = 0;
  U_BPtr<Tracked> a(new Tracked(&deaths));
  U_BPtr<Tracked>& alias = a;
  // Self-assignment, through an alias or from the object's own raw pointer, must leave the count
  // at 1 and must not delete the object on the way.
  a = alias;
  EXPECT_EQ(a->count, 1u);
  a = a.pointer();
  EXPECT_EQ(a->count, 1u);
  EXPECT_EQ(deaths, 0);
  a = nullptr;
  EXPECT_EQ(deaths, 1);
  EXPECT_FALSE(a.isSet());
}

TEST(U_BPtr, ReassignmentReleasesTheOldObject) {
  int deathsA = 0, deathsB = 0;
  U_BPtr<Tracked> p(new Tracked(&deathsA));
  U_BPtr<Tracked> q(new Tracked(&deathsB));
  // The only handle to A is overwritten, so A dies at once and B gains a second handle.
  p = q;
  EXPECT_EQ(deathsA, 1);
  EXPECT_EQ(q->count, 2u);
  U_BPtr<Tracked> r;
  // swap exchanges the handles without touching counts, so B stays at 2, held by q and r.
  U_BPtr<Tracked>::swap(p, r);
  EXPECT_FALSE(p.isSet());
  EXPECT_EQ(r, q);
  EXPECT_EQ(q->count, 2u);
  EXPECT_EQ(deathsB, 0);
}

TEST(U_BPtr, DerivedHandlesConvertAndOrderByAddress) {
  int deaths = 0;
  U_BPtr<TrackedChild> child(new TrackedChild(&deaths));
  U_BPtr<Tracked> base = child;
  U_BPtr<U_Ref> root = base;
  // child, base and root all point at one object, so the count is 3.
  EXPECT_EQ(child->count, 3u);
  EXPECT_TRUE(base == child);
  EXPECT_FALSE(base.compare_not_equal(U_BPtr<Tracked>(child)));
  U_BPtr<Tracked> other(new Tracked(&deaths));
  EXPECT_EQ(base.compare_less(other), base.getHandle() < other.getHandle());
  // The map orders handles by address, so looking it up with child finds the entry stored under
  // base.
  std::map<U_BPtr<Tracked>, int> byHandle{{base, 1}, {other, 2}};
  EXPECT_EQ(byHandle[child], 1);
  U_BPtr<Tracked>::checkPtrType();
}

TEST(U_Ref, CopyStartsWithAFreshCount) {
  int deaths = 0;
  U_BPtr<Tracked> a(new Tracked(&deaths));
  Tracked copy(*a);
  EXPECT_EQ(copy.count, 0u);
  EXPECT_EQ(copy.marker, 4711u);
  EXPECT_EQ(a->count, 1u);
}

struct Plain {
  explicit Plain(int* deaths) : deaths(deaths) {}
  ~Plain() { ++*deaths; }
  int* deaths;
};

TEST(U_XPtr, SharesOwnershipThroughACountBlock) {
  int deaths = 0;
  {
    U_XPtr<Plain> a(new Plain(&deaths));
    EXPECT_TRUE(a.isSet());
    EXPECT_EQ(a.useCount(), 1u);
    U_XPtr<Plain> b(a);
    U_XPtr<Plain> c;
    c = b;
    EXPECT_EQ(a.useCount(), 3u);
    EXPECT_TRUE(a == c);
    U_XPtr<Plain>& alias = c;
    c = alias;
    EXPECT_EQ(a.useCount(), 3u);
    U_XPtr<Plain> d(new Plain(&deaths));
    // Moving b to d's block takes one share from a's block, so the count goes from 3 to 2.
    b = d;
    EXPECT_EQ(a.useCount(), 2u);
    EXPECT_TRUE(a != b);
  }
  EXPECT_EQ(deaths, 2);
}

TEST(U_XPtr, FromNullStillOwnsABlock) {
  // Even a null raw pointer gets a count block, so copies share it and compare equal. A
  // default-constructed handle has no block and differs from them.
  U_XPtr<Plain> n(static_cast<Plain*>(nullptr));
  EXPECT_FALSE(n.isSet());
  EXPECT_NE(n.getHandle(), nullptr);
  U_XPtr<Plain> copy = n;
  EXPECT_EQ(n.useCount(), 2u);
  EXPECT_TRUE(copy == n);
  U_XPtr<Plain> empty;
  EXPECT_FALSE(empty.isSet());
  EXPECT_EQ(empty.getHandle(), nullptr);
  EXPECT_TRUE(empty != n);
}

}  // namespace
