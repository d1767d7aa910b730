#include "collection/M_GroupHashTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

// Random inserts and removals, with many values sharing few hashes so that runs wrap around the table's end and
// removals shift entries back: after each step every present entry is found and every removed one is not.
TEST(M_GroupHashTable, AgreesWithAMultimapThroughInsertsAndRemovals) {
  std::vector<int> storage(4000);
  M_GroupHashTable<int const*> table;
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
      table.erase(hash, value);
      reference.erase(known);
    } else if (random() % 3 != 0) {
      table.insert(hash, value);
      reference.emplace(hash, value);
    }
    ASSERT_EQ(table.size(), reference.size());
    int const* const expected = isIn(hash, value) != reference.end() ? value : nullptr;
    ASSERT_EQ(table.find(
                  hash, [value](int const* v) { return v == value; }, 1 << 30),
              expected);
  }
  for (auto const& e : reference) {
    int const* v = e.second;
    EXPECT_EQ(table.find(
                  e.first, [v](int const* c) { return c == v; }, 1 << 30),
              v);
  }
  // The number of candidates a look-up compares is bounded.
  int compared = 0;
  table.find(
      reference.begin()->first, [&compared](int const*) { return ++compared, false; }, 3);
  EXPECT_LE(compared, 3);
  table.clear();
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.find(
                1, [](int const*) { return true; }, 8),
            nullptr);
  table.erase(1, &storage[0]);
}
