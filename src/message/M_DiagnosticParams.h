// M_DiagnosticParams: the parameter handles of one diagnostic, in insertion order.
//
// Diagnostics are held by the million and carry a few parameters each, so the list takes 12 bytes (on a 64-bit
// platform): the address of its element block and one 32-bit word holding the number of handles and the block's
// capacity. It keeps the part of std::vector's behaviour the library uses: size, iteration over contiguous
// elements, indexing, appending (growth by doubling), reserve, clear, copies (each with a block of its own that is
// only as large as needed) and element-wise equality.
//
// Capacities up to kExactCapacity are kept exactly (reserve(3) takes a block of three handles); larger ones are
// powers of two. A list holds at most max_size() handles; appending beyond that, or reserving more, throws
// std::length_error and leaves the list unchanged. Element blocks come from the small-block pools.
#ifndef VELK_MESSAGE_M_DIAGNOSTICPARAMS_H
#define VELK_MESSAGE_M_DIAGNOSTICPARAMS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "message/M_ParamType.h"
#include "util/U_BPtr.h"
#include "util/U_FixedPool.h"

class M_DiagnosticParams {
 public:
  using value_type = U_BPtr<M_ParamType>;
  using size_type = std::size_t;
  using reference = value_type&;
  using const_reference = value_type const&;
  using iterator = value_type*;
  using const_iterator = value_type const*;

  // Capacities up to this are exact; above it they are powers of two.
  static constexpr std::size_t kExactCapacity = 16;

  M_DiagnosticParams() noexcept : m_Word(0) { setBlock(nullptr); }
  M_DiagnosticParams(M_DiagnosticParams const& other);
  M_DiagnosticParams(M_DiagnosticParams&& other) noexcept;
  M_DiagnosticParams& operator=(M_DiagnosticParams const& other);
  M_DiagnosticParams& operator=(M_DiagnosticParams&& other) noexcept;
  ~M_DiagnosticParams() { destroy(); }

  std::size_t size() const { return m_Word & kSizeMask; }
  bool empty() const { return size() == 0; }
  std::size_t capacity() const { return capacityOfCode(m_Word >> kSizeBits); }
  static constexpr std::size_t max_size() { return kSizeMask; }

  iterator begin() { return block(); }
  iterator end() { return block() + size(); }
  const_iterator begin() const { return block(); }
  const_iterator end() const { return block() + size(); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }

  // REQUIRES: i < size() (not checked), and for front/back a non-empty list.
  value_type& operator[](std::size_t i) { return block()[i]; }
  value_type const& operator[](std::size_t i) const { return block()[i]; }
  value_type& front() { return block()[0]; }
  value_type const& front() const { return block()[0]; }
  value_type& back() { return block()[size() - 1]; }
  value_type const& back() const { return block()[size() - 1]; }

  void push_back(value_type const& param) { emplace_back(param); }
  // Takes the handle over: param is left unset, and no reference count changes.
  void push_back(value_type&& param) {
    std::size_t const n = size();
    if (isFull(n)) {
      appendGrowing(std::move(param));
      return;
    }
    value_type* slot = ::new (static_cast<void*>(block() + n)) value_type();
    value_type::swap(*slot, param);
    incrementSize();
  }
  // Appends a handle made from args and returns it. When the block has to grow, the handle is made before the
  // old handles move, so args may refer to a handle of this list.
  template <class... Args>
  value_type& emplace_back(Args&&... args);

  // Makes room for n handles in all (n rounded up to a power of two above kExactCapacity); nothing when there is
  // room already. Throws std::length_error when n exceeds max_size().
  void reserve(std::size_t n) {
    if (n > capacity()) reserveMore(n);
  }
  // Releases every handle and the block.
  void clear() noexcept { release(); }

  void swap(M_DiagnosticParams& other) noexcept;

 private:
  // m_Word: the number of handles in the low kSizeBits bits, the capacity's code above them. Codes up to
  // kExactCapacity are the capacity itself; a larger code c stands for the capacity 2^(c - kCodeBias).
  static constexpr unsigned kSizeBits = 26;
  static constexpr std::uint32_t kSizeMask = (std::uint32_t(1) << kSizeBits) - 1;
  static constexpr unsigned kCodeBias = 12;  // 2^(17 - 12) = 32, the power of two after kExactCapacity

  static std::size_t capacityOfCode(std::uint32_t code) {
    return code <= kExactCapacity ? code : std::size_t(1) << (code - kCodeBias);
  }
  static std::uint32_t codeOfCapacity(std::size_t capacity);
  // The capacity kept for a request of n handles.
  static std::size_t roundCapacity(std::size_t n);

  value_type* block() const {
    value_type* p;
    std::memcpy(&p, m_Block, sizeof p);
    return p;
  }
  void setBlock(value_type* p) { std::memcpy(m_Block, &p, sizeof p); }
  // Whether a list of n handles (its size) has no room left. Every code is at most its capacity, so a size below
  // the code settles it without working the capacity out.
  // A list of max_size() handles counts as full, so that the size never overflows into the code.
  bool isFull(std::size_t n) const {
    std::uint32_t const code = m_Word >> kSizeBits;
    return n >= code && (n == capacityOfCode(code) || n == max_size());
  }
  void setSize(std::size_t n) { m_Word = (m_Word & ~kSizeMask) | static_cast<std::uint32_t>(n); }
  // Counts one more handle. REQUIRES: !isFull(size()).
  void incrementSize() { ++m_Word; }

  // A block of `capacity` handles, none constructed yet; and its release (null is ignored).
  static value_type* allocateBlock(std::size_t capacity);
  static void releaseBlock(value_type* p, std::size_t capacity) noexcept {
    if (p != nullptr) U_releaseBlock(p, capacity * sizeof(value_type));
  }
  // Moves the handles into a new block of `capacity` (at least size()) and releases the old one.
  void moveTo(std::size_t capacity);
  // Appends made to a full list, moving the handles into a block twice as large; throws std::length_error when
  // the list holds max_size() handles. Out of line: the common append finds room.
  value_type& appendGrowing(value_type&& made);
  void reserveMore(std::size_t n);
  // Releases every handle and the block, leaving the list empty (from the start, so that it is consistent while
  // the handles are released).
  void release() noexcept {
    M_DiagnosticParams gone;
    swap(gone);
  }
  // Releases every handle and the block; the list is left invalid. Inline: every diagnostic's destructor runs it.
  void destroy() noexcept {
    value_type* const p = block();
    if (p == nullptr) return;
    std::size_t const n = size();
    for (std::size_t i = 0; i < n; ++i) p[i].~value_type();
    releaseBlock(p, capacity());
  }

  // The block's address, kept as bytes so that the list needs only 4-byte alignment and a diagnostic can place
  // 4-byte members right after it.
  unsigned char m_Block[sizeof(value_type*)];
  std::uint32_t m_Word;
};

template <class... Args>
M_DiagnosticParams::value_type& M_DiagnosticParams::emplace_back(Args&&... args) {
  std::size_t const n = size();
  if (isFull(n)) return appendGrowing(value_type(std::forward<Args>(args)...));
  value_type* slot = ::new (static_cast<void*>(block() + n)) value_type(std::forward<Args>(args)...);
  incrementSize();
  return *slot;
}

// Element-wise: the same handles (the same parameter objects) in the same order.
bool operator==(M_DiagnosticParams const& a, M_DiagnosticParams const& b);
inline bool operator!=(M_DiagnosticParams const& a, M_DiagnosticParams const& b) { return !(a == b); }

#endif  // VELK_MESSAGE_M_DIAGNOSTICPARAMS_H
