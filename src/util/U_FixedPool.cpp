#include "util/U_FixedPool.h"

#include <algorithm>
#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

constexpr std::size_t kAlignment = 8;

std::size_t roundedBlockSize(std::size_t size) {
  if (size < sizeof(void*)) size = sizeof(void*);
  if (size > static_cast<std::size_t>(-1) - (kAlignment - 1)) throw std::bad_alloc();
  return (size + kAlignment - 1) / kAlignment * kAlignment;
}

// `bytes` (U_FixedPool::kLargestSlabBytes) of fresh memory aligned to their own size and marked for transparent huge
// pages, or null where the system has no such mapping or refuses it. A whole huge page is faulted in at the first
// touch, so the slab costs its full size in resident memory once its first block is used.
char* mapHugeSlab(std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Map twice the size and trim both ends, so that what remains starts on a huge-page boundary.
  void* raw = mmap(nullptr, 2 * bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  char* const begin = static_cast<char*>(raw);
  std::uintptr_t const address = reinterpret_cast<std::uintptr_t>(begin);
  char* const aligned = begin + ((bytes - address % bytes) % bytes);
  char* const end = begin + 2 * bytes;
  if (aligned != begin) munmap(begin, static_cast<std::size_t>(aligned - begin));
  if (aligned + bytes != end) munmap(aligned + bytes, static_cast<std::size_t>(end - (aligned + bytes)));
  if (madvise(aligned, bytes, MADV_HUGEPAGE) != 0) {
    munmap(aligned, bytes);
    return nullptr;
  }
  return aligned;
#else
  (void)bytes;
  return nullptr;
#endif
}

}  // namespace

U_FixedPool::U_FixedPool(std::size_t blockSize)
    : m_BlockSize(roundedBlockSize(blockSize)),
      m_SlabBytes(0),
      m_NextSlabBytes(kFirstSlabBytes),
      m_Free(nullptr),
      m_Cursor(nullptr),
      m_End(nullptr),
      m_Live(0) {}

U_FixedPool::~U_FixedPool() {
  for (Slab const& slab : m_Slabs) releaseSlab(slab);
}

void U_FixedPool::releaseSlab(Slab const& slab) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (slab.mapped) {
    munmap(slab.begin, slab.bytes);
    return;
  }
#endif
  ::operator delete(slab.begin);
}

void U_FixedPool::addSlab() {
  std::size_t const wanted = m_NextSlabBytes;
  // At least one block; a slab's bytes are whole blocks, except that a mapped slab keeps its full size.
  std::size_t const blocks = wanted / m_BlockSize > 0 ? wanted / m_BlockSize : 1;
  m_Slabs.reserve(m_Slabs.size() + 1);  // so that push_back below cannot throw and leak the slab
  Slab slab{nullptr, blocks * m_BlockSize, false};
  if (wanted == kLargestSlabBytes && slab.bytes <= kLargestSlabBytes && m_SlabBytes >= kHugeSlabsFrom) {
    slab.begin = mapHugeSlab(kLargestSlabBytes);
    if (slab.begin != nullptr) {
      slab.bytes = kLargestSlabBytes;
      slab.mapped = true;
    }
  }
  if (slab.begin == nullptr) slab.begin = static_cast<char*>(::operator new(slab.bytes));
  m_Slabs.push_back(slab);
  m_SlabBytes += slab.bytes;
  m_NextSlabBytes = std::min(2 * m_NextSlabBytes, kLargestSlabBytes);
  m_Cursor = slab.begin;
  m_End = slab.begin + blocks * m_BlockSize;
}

void* U_FixedPool::allocate() {
  void* block;
  if (m_Free != nullptr) {
    block = m_Free;
    m_Free = m_Free->next;
  } else {
    if (m_Cursor == m_End) addSlab();
    block = m_Cursor;
    m_Cursor += m_BlockSize;
  }
  ++m_Live;
  return block;
}

void U_FixedPool::deallocate(void* p) noexcept {
  if (p == nullptr) return;
  if (--m_Live != 0) {
    FreeBlock* block = static_cast<FreeBlock*>(p);
    block->next = m_Free;
    m_Free = block;
    return;
  }
  // Nothing is in use: keep the newest slab, empty, and give back the others.
  Slab const newest = m_Slabs.back();
  for (std::size_t i = 0; i + 1 < m_Slabs.size(); ++i) releaseSlab(m_Slabs[i]);
  m_Slabs.assign(1, newest);
  m_SlabBytes = newest.bytes;
  m_Free = nullptr;
  m_Cursor = newest.begin;
  m_End = newest.begin + newest.bytes / m_BlockSize * m_BlockSize;
}

namespace {

constexpr std::size_t kPoolCount = U_kMaxPooledBlock / kAlignment;

// The pools by size class, each made on first use and never destroyed. Zero-initialized (all null) before any
// code runs, so that blocks may be asked for during any other static initialization.
U_FixedPool* g_pools[kPoolCount];

// The pool for blocks of (index + 1) * 8 bytes.
U_FixedPool& sizePool(std::size_t index) {
  U_FixedPool*& pool = g_pools[index];
  if (pool == nullptr) pool = new U_FixedPool((index + 1) * kAlignment);
  return *pool;
}

bool pooled(std::size_t size) { return U_kPooling && size != 0 && size <= U_kMaxPooledBlock; }

}  // namespace

void* U_allocateBlock(std::size_t size) {
  if (!pooled(size)) return ::operator new(size);
  return sizePool((size - 1) / kAlignment).allocate();
}

void U_releaseBlock(void* p, std::size_t size) noexcept {
  if (p == nullptr) return;
  if (!pooled(size)) {
    ::operator delete(p);
    return;
  }
  sizePool((size - 1) / kAlignment).deallocate(p);
}
