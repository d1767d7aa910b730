// Reference-counted shared objects and their handles.
//
// U_Ref is the base of every shared object: a plain (non-atomic) reference count that starts at 0 and a validity
// marker set to 4711 by every constructor. U_BPtr<T> is the handle to such an object; the object lives exactly as
// long as some U_BPtr refers to it and is deleted through its virtual destructor when the last handle lets go.
// U_XPtr<T, D> shares ownership of an object that has no count of its own through a separately allocated count
// block. Handles compare and order by address. Nothing here is thread-safe: use from one thread at a time.
#ifndef VELK_UTIL_U_BPTR_H
#define VELK_UTIL_U_BPTR_H

#include <cstddef>
#include <functional>
#include <type_traits>

// Base of every shared object. Copying an object gives a new object with count 0 (handles are not copied with it).
class U_Ref {
 public:
  static constexpr unsigned int kMarker = 4711;

  U_Ref() : count(0), marker(kMarker) {}
  U_Ref(U_Ref const&) : count(0), marker(kMarker) {}
  // Assignment copies the object's value, never its count or marker.
  U_Ref& operator=(U_Ref const&) { return *this; }
  virtual ~U_Ref() = 0;

  // The number of U_BPtr handles referring to this object.
  unsigned int count;
  // 4711 while the object is alive.
  unsigned int marker;
};

inline U_Ref::~U_Ref() {}

// Shared handle to a U_Ref object. The copy and assignment operators take the new reference before releasing the
// old one, so assigning a handle to itself is safe.
template <class T>
class U_BPtr {
 public:
  typedef T element_type;

  U_BPtr() : ptr(nullptr) {}
  U_BPtr(std::nullptr_t) : ptr(nullptr) {}
  // Takes a reference to p (which may be null). p must have been created with new.
  U_BPtr(T* p) : ptr(p) { acquire(ptr); }
  U_BPtr(U_BPtr const& other) : ptr(other.ptr) { acquire(ptr); }
  // Conversion from a handle to a derived type.
  template <class U, class = typename std::enable_if<std::is_convertible<U*, T*>::value>::type>
  U_BPtr(U_BPtr<U> const& other) : ptr(other.pointer()) {
    acquire(ptr);
  }
  ~U_BPtr() { release(ptr); }

  U_BPtr& operator=(T* p) {
    acquire(p);
    T* old = ptr;
    ptr = p;
    release(old);
    return *this;
  }
  U_BPtr& operator=(U_BPtr const& other) { return operator=(other.ptr); }

  // The raw object; no null check (test isSet() first).
  T* pointer() const { return ptr; }
  T* operator->() const { return ptr; }
  T& operator*() const { return *ptr; }

  bool isSet() const { return ptr != nullptr; }
  void const* getHandle() const { return ptr; }
  operator void const*() const { return ptr; }

  bool compare_less(U_BPtr const& other) const { return std::less<void const*>()(ptr, other.ptr); }
  bool compare_not_equal(U_BPtr const& other) const { return ptr != other.ptr; }

  // Exchanges the objects of two handles; counts are unchanged.
  static void swap(U_BPtr& a, U_BPtr& b) {
    T* t = a.ptr;
    a.ptr = b.ptr;
    b.ptr = t;
  }

  // Compile-time check that T derives from U_Ref; does nothing at run time.
  static void checkPtrType() { static_assert(std::is_base_of<U_Ref, T>::value, "U_BPtr<T> requires T to derive from U_Ref"); }

 private:
  static void acquire(T* p) {
    if (p) ++static_cast<U_Ref*>(p)->count;
  }
  // Deletes the object when its count reaches 0. An exception out of a destructor ends the process (noexcept).
  static void release(T* p) noexcept {
    if (p && --static_cast<U_Ref*>(p)->count == 0) delete static_cast<U_Ref*>(p);
  }

  T* ptr;
};

template <class T, class U>
bool operator==(U_BPtr<T> const& a, U_BPtr<U> const& b) {
  return a.getHandle() == b.getHandle();
}
template <class T, class U>
bool operator!=(U_BPtr<T> const& a, U_BPtr<U> const& b) {
  return a.getHandle() != b.getHandle();
}
template <class T, class U>
bool operator<(U_BPtr<T> const& a, U_BPtr<U> const& b) {
  return std::less<void const*>()(a.getHandle(), b.getHandle());
}
template <class T, class U>
bool operator==(U_BPtr<T> const& a, U* b) {
  return a.getHandle() == static_cast<void const*>(b);
}
template <class T, class U>
bool operator!=(U_BPtr<T> const& a, U* b) {
  return a.getHandle() != static_cast<void const*>(b);
}
template <class T>
bool operator==(U_BPtr<T> const& a, std::nullptr_t) {
  return !a.isSet();
}
template <class T>
bool operator!=(U_BPtr<T> const& a, std::nullptr_t) {
  return a.isSet();
}

namespace std {
template <class T>
struct hash<U_BPtr<T>> {
  size_t operator()(U_BPtr<T> const& p) const { return hash<void const*>()(p.getHandle()); }
};
}  // namespace std

namespace U_XPtrHelper {

// Deletes the object with plain delete.
template <class T>
struct DefaultDelete {
  void operator()(T* p) const { delete p; }
};

// The separately allocated count block of a U_XPtr.
template <class T>
struct CountBlock {
  T* object;
  unsigned int count;
};

}  // namespace U_XPtrHelper

// Shared owner of an object without a count of its own. Made from a T* (even a null one) it allocates a count
// block {object, 1}; the object is deleted with D and the block freed when the count drops to 0.
// GCC 12 reports -Wuse-after-free when several owners of one block are inlined into one function: it cannot see
// that a block is freed only once its count is 0, that is when no other owner points into it.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
template <class T, class D = U_XPtrHelper::DefaultDelete<T>>
class U_XPtr {
 public:
  typedef U_XPtrHelper::CountBlock<T> Block;

  U_XPtr() : block(nullptr), countRef(nullptr) {}
  explicit U_XPtr(T* p) : block(new Block{p, 1}), countRef(nullptr) { countRef = &block->count; }
  U_XPtr(U_XPtr const& other) : block(other.block), countRef(other.countRef) {
    if (block && countRef) ++*countRef;
  }
  ~U_XPtr() {
    if (countRef && block) --*countRef;
    deleteIfNecessary();
  }

  U_XPtr& operator=(U_XPtr const& other) {
    if (block == other.block) return *this;
    if (countRef) --*countRef;
    deleteIfNecessary();
    block = other.block;
    countRef = other.countRef;
    if (block && countRef) ++*countRef;
    return *this;
  }

  // Deletes the object and frees the block once nobody refers to them any more.
  void deleteIfNecessary() {
    if (block && countRef == &block->count && block->count == 0) {
      T* object = block->object;
      delete block;
      block = nullptr;
      countRef = nullptr;
      D()(object);
    }
  }

  bool isSet() const { return block && block->object; }
  // The owned object; requires a block (test isSet() first).
  T* pointer() const { return block->object; }
  T* operator->() const { return block->object; }
  T& operator*() const { return *block->object; }
  void const* getHandle() const { return block; }

  // The current count, 0 without a block.
  unsigned int useCount() const { return countRef ? *countRef : 0; }

  bool operator==(U_XPtr const& other) const { return block == other.block; }
  bool operator!=(U_XPtr const& other) const { return block != other.block; }

 private:
  Block* block;
  unsigned int* countRef;
};
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif

#endif
