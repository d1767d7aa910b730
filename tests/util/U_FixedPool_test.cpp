#include "util/U_FixedPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

constexpr std::size_t kHugePage = U_FixedPool::kLargestSlabBytes;

// How many blocks of blockSize bytes slab number `index` (0 = the first) of a pool holds: 16 KiB doubling up to
// 2 MiB, at least one block.
std::size_t blocksInSlab(std::size_t blockSize, std::size_t index) {
  std::size_t bytes = U_FixedPool::kFirstSlabBytes;
  for (; index > 0 && bytes < U_FixedPool::kLargestSlabBytes; --index) bytes *= 2;
  return std::max<std::size_t>(1, bytes / blockSize);
}

std::uintptr_t address(void const* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Allocates blocks until the pool holds at least `bytes` of slabs, keeping them in `blocks`.
void growTo(U_FixedPool& pool, std::size_t bytes, std::vector<void*>& blocks) {
  while (pool.slabBytes() < bytes) blocks.push_back(pool.allocate());
}

// Fills the pool's slab after the current one and returns its first block (the other blocks go to `blocks`).
void* firstBlockOfNextSlab(U_FixedPool& pool, std::vector<void*>& blocks) {
  std::size_t const slabs = pool.slabCount();
  for (;;) {
    void* p = pool.allocate();
    if (pool.slabCount() != slabs) return p;
    blocks.push_back(p);
  }
}

// The VmFlags of the mapping of this process that holds p, or "" when /proc/self/smaps does not say.
std::string mappingFlags(void const* p) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    unsigned long long begin = 0, end = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx ", &begin, &end) == 2) {
      inside = begin <= address(p) && address(p) < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return "";
}

}  // namespace

// Slabs grow from 16 KiB by doubling up to 2 MiB: the pool adds a slab exactly when the previous one is full, every
// block is aligned to 8, distinct and usable over its whole size, and the pool counts what it holds.
TEST(U_FixedPool, SlabsGrowGeometricallyAndBlocksAreDistinct) {
  struct Case {
    std::size_t requested;
    std::size_t blockSize;
  } const cases[] = {{1, 8}, {13, 16}, {80, 80}, {128, 128}, {3000, 3000}, {20000, 20000}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.requested);
    U_FixedPool pool(c.requested);
    ASSERT_EQ(pool.blockSize(), c.blockSize);
    std::vector<char*> blocks;
    std::size_t const slabs = 10;  // through the first slabs of the largest size
    for (std::size_t slab = 0; slab < slabs; ++slab) {
      for (std::size_t i = 0; i < blocksInSlab(c.blockSize, slab); ++i) {
        char* p = static_cast<char*>(pool.allocate());
        ASSERT_EQ(address(p) % 8, 0u);
        std::memset(p, static_cast<int>(blocks.size() % 251), c.blockSize);
        blocks.push_back(p);
      }
      ASSERT_EQ(pool.slabCount(), slab + 1);
    }
    EXPECT_EQ(pool.liveBlocks(), blocks.size());
    EXPECT_GE(pool.slabBytes(), blocks.size() * c.blockSize);
    EXPECT_LT(pool.slabBytes(), blocks.size() * c.blockSize + slabs * c.blockSize);
    std::vector<char*> sorted(blocks);
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 1; i < sorted.size(); ++i) ASSERT_GE(sorted[i] - sorted[i - 1], std::ptrdiff_t(c.blockSize));
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      ASSERT_EQ(blocks[i][0], static_cast<char>(i % 251));
      ASSERT_EQ(blocks[i][c.blockSize - 1], static_cast<char>(i % 251));
    }
    for (char* p : blocks) pool.deallocate(p);
    EXPECT_EQ(pool.liveBlocks(), 0u);
  }
}

// Freed blocks are handed out again first, newest first; null is ignored.
TEST(U_FixedPool, FreedBlocksAreReusedFirst) {
  U_FixedPool pool(24);
  std::vector<void*> blocks;
  for (int i = 0; i < 5000; ++i) blocks.push_back(pool.allocate());
  std::size_t const slabs = pool.slabCount();
  pool.deallocate(blocks[10]);
  pool.deallocate(blocks[4000]);
  pool.deallocate(nullptr);
  EXPECT_EQ(pool.liveBlocks(), 4998u);
  EXPECT_EQ(pool.allocate(), blocks[4000]);
  EXPECT_EQ(pool.allocate(), blocks[10]);
  EXPECT_EQ(pool.liveBlocks(), 5000u);
  EXPECT_EQ(pool.slabCount(), slabs);
  for (void* p : blocks) pool.deallocate(p);
}

// Once nothing is in use the pool keeps only its newest slab, empty; dropping and taking one block then never adds
// a slab, and growing again continues from the kept slab's size.
TEST(U_FixedPool, EmptiedPoolKeepsOnlyItsNewestSlab) {
  struct Case {
    std::size_t blockSize;
    std::size_t slabBytes;  // held before the pool is emptied
  } const cases[] = {{16, 100 * 1024}, {72, 3 * 1024 * 1024}, {128, U_FixedPool::kHugeSlabsFrom + 3 * kHugePage}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.slabBytes);
    U_FixedPool pool(c.blockSize);
    std::vector<void*> blocks;
    growTo(pool, c.slabBytes, blocks);
    ASSERT_GT(pool.slabCount(), 2u);
    std::size_t const newest = pool.slabCount() - 1;
    // Freed from both ends towards the middle, so the free list is no simple run.
    for (std::size_t i = 0; i < blocks.size() / 2; ++i) {
      pool.deallocate(blocks[i]);
      pool.deallocate(blocks[blocks.size() - 1 - i]);
    }
    if (blocks.size() % 2 != 0) pool.deallocate(blocks[blocks.size() / 2]);
    EXPECT_EQ(pool.liveBlocks(), 0u);
    EXPECT_EQ(pool.slabCount(), 1u);
    std::size_t const kept = pool.slabBytes();
    EXPECT_GE(kept, blocksInSlab(c.blockSize, newest) * c.blockSize);
    for (int i = 0; i < 3; ++i) pool.deallocate(pool.allocate());
    EXPECT_EQ(pool.slabCount(), 1u);

    std::vector<void*> again;
    for (std::size_t i = 0; i < blocksInSlab(c.blockSize, newest); ++i) again.push_back(pool.allocate());
    EXPECT_EQ(pool.slabCount(), 1u);
    again.push_back(pool.allocate());
    EXPECT_EQ(pool.slabCount(), 2u);
    EXPECT_GE(pool.slabBytes() - kept, blocksInSlab(c.blockSize, newest + 1) * c.blockSize);
    for (void* p : again) pool.deallocate(p);
  }
}

// Every pooled size keeps a large count of blocks apart, through slabs of every size, and the blocks hold what was
// written to them until they are freed.
TEST(U_FixedPool, EveryPooledSizeHoldsManyBlocks) {
  for (std::size_t size = 8; size <= U_kMaxPooledBlock; size += 8) {
    SCOPED_TRACE(size);
    U_FixedPool pool(size);
    std::size_t const count = (3 * kHugePage) / size;  // into the first slab of 2 MiB
    std::vector<std::uint64_t*> blocks(count);
    for (std::size_t i = 0; i < count; ++i) {
      blocks[i] = static_cast<std::uint64_t*>(pool.allocate());
      blocks[i][0] = i;
      blocks[i][size / 8 - 1] = i;
    }
    for (std::size_t i = 0; i < count; ++i) {
      ASSERT_EQ(blocks[i][0], i);
      ASSERT_EQ(blocks[i][size / 8 - 1], i);
    }
    EXPECT_EQ(pool.liveBlocks(), count);
    for (std::uint64_t* p : blocks) pool.deallocate(p);
    EXPECT_EQ(pool.slabCount(), 1u);
  }
}

// A pool that holds kHugeSlabsFrom maps its further slabs aligned to 2 MiB and marked for huge pages (where the
// system has transparent huge pages); the slabs before stay with the general allocator.
TEST(U_FixedPool, LargePoolsTakeHugePageSlabs) {
#if !defined(__linux__)
  GTEST_SKIP() << "huge-page slabs are mapped on Linux only";
#else
  if (std::FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r")) {
    std::fclose(f);
  } else {
    GTEST_SKIP() << "the system has no transparent huge pages";
  }
  U_FixedPool pool(80);
  std::vector<void*> blocks;
  growTo(pool, U_FixedPool::kHugeSlabsFrom - kHugePage, blocks);
  void* const ordinary = firstBlockOfNextSlab(pool, blocks);
  EXPECT_EQ(mappingFlags(ordinary).find(" hg"), std::string::npos) << mappingFlags(ordinary);
  growTo(pool, U_FixedPool::kHugeSlabsFrom, blocks);
  for (int slab = 0; slab < 2; ++slab) {
    void* const huge = firstBlockOfNextSlab(pool, blocks);
    blocks.push_back(huge);
    EXPECT_EQ(address(huge) % kHugePage, 0u);
    EXPECT_NE(mappingFlags(huge).find(" hg"), std::string::npos) << mappingFlags(huge);
  }
  blocks.push_back(ordinary);
  for (void* p : blocks) pool.deallocate(p);
  EXPECT_EQ(pool.slabCount(), 1u);
#endif
}

#if defined(__linux__)
// In a child process: fills a pool up to its huge slabs, limits the address space so that the next huge slab cannot
// be mapped but an ordinary one can be allocated, and checks the fallback, the std::bad_alloc after it and that the
// pool stays usable. Returns the child's exit code, 0 when every check held.
int allocateUnderAddressSpaceLimit() {
  U_FixedPool pool(64);
  std::vector<void*> blocks;
  blocks.reserve(std::size_t(1) << 20);  // so that the vector needs no memory under the limit
  growTo(pool, U_FixedPool::kHugeSlabsFrom, blocks);
  unsigned long pages = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) return 2;
  std::fclose(statm);
  // Room for one ordinary slab (and the general allocator's bookkeeping), not for a mapping of twice its size.
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + kHugePage * 3 / 2;
  if (setrlimit(RLIMIT_AS, &limit) != 0) return 3;
  std::size_t const slabs = pool.slabCount();
  void* fallback = firstBlockOfNextSlab(pool, blocks);
  if (pool.slabCount() != slabs + 1 || address(fallback) % kHugePage == 0) return 4;
  std::memset(fallback, 0x5a, pool.blockSize());
  blocks.push_back(fallback);
  try {
    for (;;) blocks.push_back(pool.allocate());
  } catch (std::bad_alloc const&) {
  }
  if (pool.liveBlocks() != blocks.size() || pool.slabCount() != slabs + 1) return 5;
  pool.deallocate(blocks.back());
  if (pool.allocate() != blocks.back()) return 6;
  for (void* p : blocks) pool.deallocate(p);
  return pool.liveBlocks() == 0 && pool.slabCount() == 1 ? 0 : 7;
}
#endif

// When the system refuses the huge-page mapping the slab comes from the general allocator, and when that fails too
// allocate throws std::bad_alloc and leaves the pool usable.
TEST(U_FixedPool, RefusedMemoryFallsBackThenThrows) {
#if !defined(__linux__)
  GTEST_SKIP() << "the address-space limit is read from Linux's /proc";
#else
  if (!U_kPooling) GTEST_SKIP() << "sanitizer builds reserve their shadow memory beyond any address-space limit";
  EXPECT_EXIT(std::_Exit(allocateUnderAddressSpaceLimit()), ::testing::ExitedWithCode(0), "");
#endif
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
