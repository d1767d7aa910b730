// The bit-indexed map from 64-bit handle values to data.
#include "text/U_DataTable.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

TEST(U_DataTable, StoresAndFindsValues) {
  U_DataTable<int> table;
  EXPECT_EQ(0, table.get(0x1234));  // empty table: the default value

  // Keys that differ only above bit 31, as handles of far-apart allocations may.
  const std::uint64_t keys[] = {
      0x7f0000001000, 0x7f0000001008, 0x550000001000, 1ull << 63, 1, 0x7f0000001000 | (1ull << 47)};
  int value = 1;
  for (std::uint64_t key : keys) table.set(key, value++);
  value = 1;
  for (std::uint64_t key : keys) {
    SCOPED_TRACE(key);
    EXPECT_EQ(value++, table.get(key));
  }
  EXPECT_EQ(0, table.get(0x7f0000001010));
  EXPECT_EQ(0, table.get(2));

  table.set(1, 42);  // replaces
  EXPECT_EQ(42, table.get(1));
}

TEST(U_DataTable, AgreesWithAnOrderedMap) {
  std::mt19937_64 random(4711);
  U_DataTable<std::uint64_t> table;
  std::map<std::uint64_t, std::uint64_t> expected;
  for (int i = 0; i < 2000; ++i) {
    // Mix of clustered (heap-like) and scattered keys.
    std::uint64_t key = (i % 2) ? (0x600000000000ull + (random() & 0xffff) * 16) : random();
    if (key == 0) continue;
    table.set(key, key ^ 0x5555);
    expected[key] = key ^ 0x5555;
  }
  for (auto const& entry : expected) ASSERT_EQ(entry.second, table.get(entry.first)) << entry.first;
  for (int i = 0; i < 2000; ++i) {
    std::uint64_t probe = random();
    auto found = expected.find(probe);
    ASSERT_EQ(found == expected.end() ? 0 : found->second, table.get(probe));
  }
}

}  // namespace
