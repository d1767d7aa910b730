#include "util/U_FixedPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

TEST(U_FixedPool, BlocksAreDistinctAlignedAndReused) {
  U_FixedPool pool(13);
  EXPECT_EQ(pool.blockSize(), 16u);
  std::vector<void*> blocks;
  for (int i = 0; i < 10000; ++i) {  // more than one slab
    void* p = pool.allocate();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u);
    std::memset(p, 0xab, pool.blockSize());
    blocks.push_back(p);
  }
  EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), blocks.size());
  EXPECT_EQ(pool.liveBlocks(), 10000u);
  EXPECT_GT(pool.slabCount(), 1u);

  // A freed block is handed out again first.
  pool.deallocate(blocks[42]);
  EXPECT_EQ(pool.allocate(), blocks[42]);
  pool.deallocate(nullptr);
  EXPECT_EQ(pool.liveBlocks(), 10000u);

  // Once nothing is in use only one slab is kept, and allocating goes on from it.
  for (void* p : blocks) pool.deallocate(p);
  EXPECT_EQ(pool.liveBlocks(), 0u);
  EXPECT_EQ(pool.slabCount(), 1u);
  for (int i = 0; i < 3; ++i) pool.deallocate(pool.allocate());
  EXPECT_EQ(pool.slabCount(), 1u);
}

// Containers on the pool allocator behave as with the standard one, sizes beyond the pools included.
TEST(U_PoolAllocator, ContainersKeepTheirValues) {
  std::vector<int, U_PoolAllocator<int>> numbers;
  for (int i = 0; i < 1000; ++i) numbers.push_back(i);  // grows through every pooled size and beyond
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(numbers[static_cast<std::size_t>(i)], i);
  std::vector<int, U_PoolAllocator<int>> copy(numbers);
  numbers.clear();
  numbers.shrink_to_fit();
  EXPECT_EQ(copy.size(), 1000u);
  EXPECT_TRUE(U_PoolAllocator<int>() == U_PoolAllocator<double>());

  std::map<int, std::string, std::less<int>, U_PoolAllocator<std::pair<int const, std::string>>> names;
  for (int i = 0; i < 100; ++i) names[i] = std::to_string(i);
  names.erase(50);
  EXPECT_EQ(names.size(), 99u);
  EXPECT_EQ(names.at(99), "99");

  void* big = U_allocateBlock(U_kMaxPooledBlock + 1);
  U_releaseBlock(big, U_kMaxPooledBlock + 1);
  U_releaseBlock(nullptr, 8);
}
