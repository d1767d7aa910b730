#include "util/U_OpenHashTable.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

using Table = U_OpenHashTable<int const*>;

int const* findValue(Table const& table, std::uint64_t hash, int const* value) {
  return table.find(hash, [value](int const* v) { return v == value; });
}

// The slot count follows the entries: none before the first insert, then the first count, doubled whenever an
// insert would fill more than half; every entry stays findable across the growth.
TEST(U_OpenHashTable, GrowsByDoublingAndKeepsEveryEntry) {
  struct Case {
    std::size_t entries;
    std::size_t slots;
  };
  Case const cases[] = {{0, 0}, {1, 64}, {32, 64}, {33, 128}, {64, 128}, {65, 256}, {5000, 16384}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.entries);
    std::vector<int> storage(c.entries);
    Table table;
    for (std::size_t i = 0; i < c.entries; ++i) table.insert(i * 0x10000, &storage[i]);  // hashes alike in low bits
    EXPECT_EQ(table.size(), c.entries);
    EXPECT_EQ(table.slotCount(), c.slots);
    for (std::size_t i = 0; i < c.entries; ++i) ASSERT_EQ(findValue(table, i * 0x10000, &storage[i]), &storage[i]);
  }
}

// A table allowed to fill three quarters of its slots grows later.
TEST(U_OpenHashTable, ALargerLoadBoundGrowsLater) {
  struct Case {
    std::size_t entries;
    std::size_t slots;
  };
  Case const cases[] = {{48, 64}, {49, 128}, {96, 128}, {97, 256}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.entries);
    std::vector<int> storage(c.entries);
    U_OpenHashTable<int const*, 3> table;
    for (std::size_t i = 0; i < c.entries; ++i) table.insert(i, &storage[i]);
    EXPECT_EQ(table.slotCount(), c.slots);
    for (std::size_t i = 0; i < c.entries; ++i)
      ASSERT_EQ(table.find(i, [&storage, i](int const* v) { return v == &storage[i]; }), &storage[i]);
  }
}

// Look-ups and removals at the edges: an empty table, a missing entry, entries sharing one hash, the bound on the
// candidates a look-up compares, and clear().
TEST(U_OpenHashTable, LookUpsAndRemovalsAtTheEdges) {
  int v[4] = {};
  Table table;
  EXPECT_EQ(findValue(table, 1, &v[0]), nullptr);
  EXPECT_FALSE(table.erase(1, &v[0]));

  for (int& x : v) table.insert(7, &x);
  table.insert(8, &v[0]);
  EXPECT_EQ(table.size(), 5u);
  // Every entry with the hash is a candidate; the match picks among them.
  EXPECT_EQ(findValue(table, 7, &v[3]), &v[3]);
  EXPECT_EQ(findValue(table, 8, &v[0]), &v[0]);
  EXPECT_EQ(findValue(table, 8, &v[1]), nullptr);
  // Entries of another hash are never offered to the match.
  int offered = 0;
  table.find(8, [&offered](int const*) { return ++offered, false; });
  EXPECT_EQ(offered, 1);
  // At most maxCandidates entries with the hash are compared.
  offered = 0;
  EXPECT_EQ(table.find(
                7, [&offered](int const*) { return ++offered, false; }, 3),
            nullptr);
  EXPECT_EQ(offered, 3);
  EXPECT_EQ(table.find(
                7, [&v](int const* x) { return x == &v[3]; }, 3),
            nullptr);

  EXPECT_FALSE(table.erase(8, &v[1]));  // present value, other hash
  EXPECT_TRUE(table.erase(7, &v[1]));
  EXPECT_FALSE(table.erase(7, &v[1]));
  EXPECT_EQ(table.size(), 4u);
  EXPECT_EQ(findValue(table, 7, &v[1]), nullptr);
  EXPECT_EQ(findValue(table, 7, &v[2]), &v[2]);

  table.clear();
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(table.slotCount(), 0u);
  EXPECT_EQ(findValue(table, 7, &v[2]), nullptr);
  table.insert(7, &v[2]);
  EXPECT_EQ(findValue(table, 7, &v[2]), &v[2]);
}

// Random inserts and removals, with many values sharing few hashes so that runs wrap around the table's end and
// removals shift entries back: after each step the table holds exactly what a multimap holds.
TEST(U_OpenHashTable, AgreesWithAMultimapThroughInsertsAndRemovals) {
  std::vector<int> storage(4000);
  Table table;
  std::multimap<std::uint64_t, int const*> reference;
  std::mt19937 random(7);
  auto isIn = [&reference](std::uint64_t hash, int const* value) {
    auto range = reference.equal_range(hash);
    for (auto e = range.first; e != range.second; ++e)
      if (e->second == value) return e;
    return reference.end();
  };
  for (int step = 0; step < 20000; ++step) {
    int const* value = &storage[random() % storage.size()];
    std::uint64_t const hash = random() % 50;  // many collisions
    auto const known = isIn(hash, value);
    if (known != reference.end()) {
      ASSERT_TRUE(table.erase(hash, value));
      reference.erase(known);
    } else if (random() % 3 != 0) {
      table.insert(hash, value);
      reference.emplace(hash, value);
    }
    ASSERT_EQ(table.size(), reference.size());
    ASSERT_EQ(findValue(table, hash, value), isIn(hash, value) != reference.end() ? value : nullptr);
  }
  for (auto const& e : reference) EXPECT_EQ(findValue(table, e.first, e.second), e.second);
}

}  // namespace
