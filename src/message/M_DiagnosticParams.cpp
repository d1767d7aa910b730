/*
 * Implements the out-of-line parts of the compact parameter list: copying, moving, swapping,
 * growth and equality. A copy builds a fresh block sized by roundCapacity and copies each handle
 * into it. Moves go through swap, which exchanges the pointer bytes and the packed word. Growth
 * goes through moveTo, which moves the handles into a new block and then releases the old one.
 */
#include "message/M_DiagnosticParams.h"

#include <stdexcept>

M_DiagnosticParams::M_DiagnosticParams(M_DiagnosticParams const& other) : M_DiagnosticParams() {
  std::size_t const n = other.size();
  if (n == 0) return;
  std::size_t const capacity = roundCapacity(n);
  value_type* p = allocateBlock(capacity);
  value_type const* from = other.block();
  for (std::size_t i = 0; i < n; ++i) ::new (static_cast<void*>(p + i)) value_type(from[i]);
  setBlock(p);
  // A copy of 20 handles, for example, gets capacity 32, whose code is 17, so the word is (17 <<
  // 26) | 20.
  m_Word = (codeOfCapacity(capacity) << kSizeBits) | static_cast<std::uint32_t>(n);
}

M_DiagnosticParams::M_DiagnosticParams(M_DiagnosticParams&& other) noexcept : M_DiagnosticParams() { swap(other); }

M_DiagnosticParams& M_DiagnosticParams::operator=(M_DiagnosticParams const& other) {
  if (this != &other) {
    // Copy-and-swap: the old handles are released when copy goes out of scope, and a copy that
    // throws leaves this list unchanged.
    M_DiagnosticParams copy(other);
    swap(copy);
  }
  return *this;
}

M_DiagnosticParams& M_DiagnosticParams::operator=(M_DiagnosticParams&& other) noexcept {
  if (this != &other) {
    // This list's handles are released first, so the swap leaves other empty.
    release();
    swap(other);
  }
  return *this;
}

void M_DiagnosticParams::swap(M_DiagnosticParams& other) noexcept {
  unsigned char block[sizeof m_Block];
  std::memcpy(block, m_Block, sizeof block);
  std::memcpy(m_Block, other.m_Block, sizeof block);
  std::memcpy(other.m_Block, block, sizeof block);
  std::swap(m_Word, other.m_Word);
}

void M_DiagnosticParams::reserveMore(std::size_t n) {
  if (n > max_size()) throw std::length_error("M_DiagnosticParams::reserve: too many parameters");
  moveTo(roundCapacity(n));
}

std::uint32_t M_DiagnosticParams::codeOfCapacity(std::size_t capacity) {
  if (capacity <= kExactCapacity) return static_cast<std::uint32_t>(capacity);
  std::uint32_t code = kCodeBias;
  while ((std::size_t(1) << (code - kCodeBias)) < capacity) ++code;
  return code;
}

std::size_t M_DiagnosticParams::roundCapacity(std::size_t n) {
  if (n <= kExactCapacity) return n;
  // Above kExactCapacity, capacities start at 32 and double: n = 17 gives 32, and n = 40 gives 64.
  std::size_t capacity = kExactCapacity * 2;
  while (capacity < n) capacity *= 2;
  return capacity;
}

M_DiagnosticParams::value_type* M_DiagnosticParams::allocateBlock(std::size_t capacity) {
  return static_cast<value_type*>(U_allocateBlock(capacity * sizeof(value_type)));
}

void M_DiagnosticParams::moveTo(std::size_t capacity) {
  std::size_t const n = size();
  value_type* const old = block();
  value_type* const p = allocateBlock(capacity);
  // A list without a block has no handles to move, so only the capacity code is set.
  if (old == nullptr) {
    setBlock(p);
    m_Word = codeOfCapacity(capacity) << kSizeBits;
    return;
  }
  // A handle moves by exchanging its pointer with an empty one: no reference count changes.
  for (std::size_t i = 0; i < n; ++i) {
    value_type* slot = ::new (static_cast<void*>(p + i)) value_type();
    value_type::swap(*slot, old[i]);
    old[i].~value_type();
  }
  releaseBlock(old, this->capacity());
  setBlock(p);
  m_Word = (codeOfCapacity(capacity) << kSizeBits) | static_cast<std::uint32_t>(n);
}

M_DiagnosticParams::value_type& M_DiagnosticParams::appendGrowing(value_type&& made) {
  std::size_t const n = size();
  if (n == max_size()) throw std::length_error("M_DiagnosticParams: too many parameters");
  // A full list of 16 handles moves to a block of 32; an empty list takes a block of one.
  moveTo(roundCapacity(n == 0 ? 1 : 2 * n));
  // made was built before moveTo, so a handle it was copied from this list is not affected by the
  // move.
  value_type* slot = ::new (static_cast<void*>(block() + n)) value_type();
  value_type::swap(*slot, made);
  setSize(n + 1);
  return *slot;
}

bool operator==(M_DiagnosticParams const& a, M_DiagnosticParams const& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}
