// Flagged iterators: an iterator of a container together with a flag that tells whether it was ever set. A
// default-constructed iterator is unset and compares equal only to other unset iterators. What dereferencing
// yields is decided by a policy class (Deref) with a static deref(iterator) function:
//   U_IterMapVectorDeref  - an iterator into a map of vectors yields the mapped vector;
//   U_IterDoubleDeref     - an iterator to an iterator of a map of vectors yields the first element of that vector.
#ifndef VELK_COLLECTION_U_ITER_H
#define VELK_COLLECTION_U_ITER_H

#include <iterator>
#include <type_traits>

namespace U_Internal {

// Node-based containers (map, set, list: bidirectional but not random-access iterators) never hand out a null
// iterator, while a default-constructed one is null; such an iterator carries its set flag in its own value. Every
// other iterator (a vector's begin() may be null) stores the flag beside it.
template <class Iterator>
constexpr bool U_IterFlagInValue =
    std::is_same<typename std::iterator_traits<Iterator>::iterator_category, std::bidirectional_iterator_tag>::value;

template <class Iterator, bool InValue = U_IterFlagInValue<Iterator>>
class U_IterStorage {
 public:
  U_IterStorage() : m_it(), m_set(false) {}
  explicit U_IterStorage(Iterator it) : m_it(it), m_set(true) {}
  bool isSet() const { return m_set; }

 protected:
  Iterator m_it;

 private:
  bool m_set;
};

template <class Iterator>
class U_IterStorage<Iterator, true> {
 public:
  U_IterStorage() : m_it() {}
  explicit U_IterStorage(Iterator it) : m_it(it) {}
  bool isSet() const { return !(m_it == Iterator()); }

 protected:
  Iterator m_it;
};

template <class Iterator, class Value, class Deref>
class U_FlaggedIter : public U_IterStorage<Iterator> {
  using Base = U_IterStorage<Iterator>;

 public:
  using iterator_type = Iterator;

  U_FlaggedIter() = default;
  explicit U_FlaggedIter(Iterator it) : Base(it) {}

  using Base::isSet;
  // The wrapped iterator. REQUIRES: isSet().
  Iterator const& get() const { return this->m_it; }

  decltype(auto) operator*() const { return Deref::deref(this->m_it); }
  auto operator->() const { return &Deref::deref(this->m_it); }

  U_FlaggedIter& operator++() {
    ++this->m_it;
    return *this;
  }
  U_FlaggedIter& operator--() {
    --this->m_it;
    return *this;
  }

  // Equal when both are unset, or both are set and the iterators are equal.
  friend bool operator==(U_FlaggedIter const& a, U_FlaggedIter const& b) {
    if (a.isSet() != b.isSet()) return false;
    return !a.isSet() || a.m_it == b.m_it;
  }
  friend bool operator!=(U_FlaggedIter const& a, U_FlaggedIter const& b) { return !(a == b); }
};

}  // namespace U_Internal

// Mutable flagged iterator over Container.
template <class Container, class Value, class Deref>
using U_Iter = U_Internal::U_FlaggedIter<typename Container::iterator, Value, Deref>;

// Constant flagged iterator over Container.
template <class Container, class Value, class Deref>
using U_ConstIter = U_Internal::U_FlaggedIter<typename Container::const_iterator, Value, Deref>;

// Dereferences a map iterator to the mapped value (a group's member vector).
struct U_IterMapVectorDeref {
  template <class It>
  static auto& deref(It const& it) {
    return it->second.members();
  }
};

// Dereferences an iterator to a stored group iterator: yields the first member of that group.
struct U_IterDoubleDeref {
  template <class It>
  static auto const& deref(It const& it) {
    return (*it).get()->second.members().front();
  }
};

#endif
