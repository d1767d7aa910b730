#include "util/U_FixedPool.h"

#include <new>

namespace {

constexpr std::size_t kAlignment = 8;
constexpr std::size_t kSlabBytes = 16 * 1024;

std::size_t roundedBlockSize(std::size_t size) {
  if (size < sizeof(void*)) size = sizeof(void*);
  return (size + kAlignment - 1) / kAlignment * kAlignment;
}

}  // namespace

U_FixedPool::U_FixedPool(std::size_t blockSize)
    : m_BlockSize(roundedBlockSize(blockSize)),
      m_BlocksPerSlab(kSlabBytes / m_BlockSize > 0 ? kSlabBytes / m_BlockSize : 1),
      m_Free(nullptr),
      m_Cursor(nullptr),
      m_End(nullptr),
      m_Live(0) {}

U_FixedPool::~U_FixedPool() {
  for (char* slab : m_Slabs) ::operator delete(slab);
}

void* U_FixedPool::allocate() {
  void* block;
  if (m_Free != nullptr) {
    block = m_Free;
    m_Free = m_Free->next;
  } else {
    if (m_Cursor == m_End) {
      m_Slabs.reserve(m_Slabs.size() + 1);  // so that push_back below cannot throw and leak the slab
      char* slab = static_cast<char*>(::operator new(m_BlockSize * m_BlocksPerSlab));
      m_Slabs.push_back(slab);
      m_Cursor = slab;
      m_End = slab + m_BlockSize * m_BlocksPerSlab;
    }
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
  char* newest = m_Slabs.back();
  for (std::size_t i = 0; i + 1 < m_Slabs.size(); ++i) ::operator delete(m_Slabs[i]);
  m_Slabs.assign(1, newest);
  m_Free = nullptr;
  m_Cursor = newest;
  m_End = newest + m_BlockSize * m_BlocksPerSlab;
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
