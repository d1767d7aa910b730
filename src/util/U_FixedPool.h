// U_FixedPool: storage blocks of one size for objects that a process creates by the million (diagnostics, their
// groups), without the general allocator's per-block header and size rounding. U_allocateBlock/U_releaseBlock and
// U_PoolAllocator serve small sizes from one process-wide pool per multiple of 8.
//
// Blocks are cut from slabs. A pool's first slab holds about 16 KiB and each further slab twice its predecessor, up
// to 2 MiB, so that a small project keeps a small footprint while a large one needs few slabs. Once a pool holds
// 16 MiB, its further slabs are mapped from the system aligned to 2 MiB and marked for transparent huge pages, so
// that a million diagnostics fault their memory in a few hundred huge pages instead of tens of thousands of small
// ones. A huge page is resident in full from its first use, so the unused tail of a pool's newest slab costs up to
// 2 MiB; from 16 MiB on that is at most an eighth of what the pool holds, and a project of a hundred thousand
// diagnostics does not reach it. Where the system has no such mapping or refuses it, the slabs come from the general
// allocator like the smaller ones.
//
// A freed block goes to a free list and is handed out again first. When the last live block is freed, every slab but
// the newest goes back to the system, so a pool that held a large project shrinks once the project is released, and
// a caller that creates and drops one object at a time does not make it allocate a slab per object.
//
// Like the rest of the library, the pools are for one thread at a time (see api/ZOX.h) and take no lock: only the
// library's own objects (diagnostics, their parameter vectors, the collections' containers) use them, and those are
// created and released only inside calls into the library. The records handed to callers use the general
// allocator, so a caller may delete them on any thread.
#ifndef VELK_UTIL_U_FIXEDPOOL_H
#define VELK_UTIL_U_FIXEDPOOL_H

#include <cstddef>
#include <new>
#include <vector>

class U_FixedPool {
 public:
  // Blocks of at least blockSize bytes (rounded up to a multiple of 8), aligned to 8. Throws std::bad_alloc when
  // blockSize cannot be rounded up.
  explicit U_FixedPool(std::size_t blockSize);
  // Frees every slab; blocks still in use become invalid.
  ~U_FixedPool();

  U_FixedPool(U_FixedPool const&) = delete;
  U_FixedPool& operator=(U_FixedPool const&) = delete;

  // A block of blockSize() bytes. Throws std::bad_alloc when no slab can be had.
  void* allocate();
  // Returns p, a block of this pool; null is ignored.
  void deallocate(void* p) noexcept;

  std::size_t blockSize() const { return m_BlockSize; }
  // Blocks handed out and not yet returned.
  std::size_t liveBlocks() const { return m_Live; }
  // Slabs held.
  std::size_t slabCount() const { return m_Slabs.size(); }
  // Bytes of the slabs held.
  std::size_t slabBytes() const { return m_SlabBytes; }

  // The smallest and the largest slab, in bytes, and the slab bytes a pool holds before its further slabs are huge
  // pages (when the system has them).
  static constexpr std::size_t kFirstSlabBytes = 16 * 1024;
  static constexpr std::size_t kLargestSlabBytes = 2 * 1024 * 1024;
  static constexpr std::size_t kHugeSlabsFrom = 16 * 1024 * 1024;

 private:
  struct FreeBlock {
    FreeBlock* next;
  };
  struct Slab {
    char* begin;
    std::size_t bytes;
    bool mapped;  // from the system's page mapping rather than the general allocator
  };

  // Adds a slab of about m_NextSlabBytes and makes it the one blocks are cut from. Throws std::bad_alloc when no
  // slab can be had.
  void addSlab();
  static void releaseSlab(Slab const& slab) noexcept;

  std::size_t const m_BlockSize;
  std::vector<Slab> m_Slabs;  // the newest last
  std::size_t m_SlabBytes;
  std::size_t m_NextSlabBytes;  // the size of the slab to add next: doubles from kFirstSlabBytes to kLargestSlabBytes
  FreeBlock* m_Free;            // returned blocks
  char* m_Cursor;               // the next block of the newest slab that was never handed out
  char* m_End;                  // the end of the newest slab
  std::size_t m_Live;
};

// Blocks of up to this many bytes come from the process-wide pools.
constexpr std::size_t U_kMaxPooledBlock = 128;

// False under AddressSanitizer: users of pools then take every block from the general allocator, so that a use after
// release is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool U_kPooling = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool U_kPooling = false;
#else
constexpr bool U_kPooling = true;
#endif
#else
constexpr bool U_kPooling = true;
#endif

// A block of `size` bytes, aligned to 8 (to the general allocator's alignment when it comes from there): from the
// pool of the size's multiple of 8 when size is at most U_kMaxPooledBlock, else from the general allocator. Sanitizer
// builds take every block from the general allocator, so that uses after release are still caught. The pools are
// never destroyed: objects may still be released while the process exits.
void* U_allocateBlock(std::size_t size);
// Releases p, a block from U_allocateBlock(size) with the same size; null is ignored.
void U_releaseBlock(void* p, std::size_t size) noexcept;

// A standard allocator over U_allocateBlock, for containers of small elements or nodes (a group's member vector,
// the nodes of the group map). Stateless: every instance can release what any other allocated. T's alignment must
// not exceed 8.
template <class T>
class U_PoolAllocator {
 public:
  using value_type = T;
  static_assert(alignof(T) <= 8, "U_PoolAllocator blocks are aligned to 8");

  U_PoolAllocator() noexcept = default;
  template <class U>
  U_PoolAllocator(U_PoolAllocator<U> const&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(U_allocateBlock(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { U_releaseBlock(p, n * sizeof(T)); }

  template <class U>
  bool operator==(U_PoolAllocator<U> const&) const noexcept {
    return true;
  }
  template <class U>
  bool operator!=(U_PoolAllocator<U> const&) const noexcept {
    return false;
  }
};

#endif
