// Flagged iterators: an iterator of a container together with a flag that tells whether it was ever set. A
// default-constructed iterator is unset and compares equal only to other unset iterators. What dereferencing
// yields is decided by a policy class (Deref) with a static deref(iterator) function:
//   U_IterMapVectorDeref  - an iterator into a map of vectors yields the mapped vector;
//   U_IterDoubleDeref     - an iterator to an iterator of a map of vectors yields the first element of that vector.
#ifndef VELK_COLLECTION_U_ITER_H
#define VELK_COLLECTION_U_ITER_H

namespace detail {

template <class Iterator, class Value, class Deref>
class U_FlaggedIter {
 public:
  using iterator_type = Iterator;

  U_FlaggedIter() : m_it(), m_set(false) {}
  explicit U_FlaggedIter(Iterator it) : m_it(it), m_set(true) {}

  bool isSet() const { return m_set; }
  // The wrapped iterator. REQUIRES: isSet().
  Iterator const& get() const { return m_it; }

  decltype(auto) operator*() const { return Deref::deref(m_it); }
  auto operator->() const { return &Deref::deref(m_it); }

  U_FlaggedIter& operator++() {
    ++m_it;
    return *this;
  }
  U_FlaggedIter& operator--() {
    --m_it;
    return *this;
  }

  // Equal when both are unset, or both are set and the iterators are equal.
  friend bool operator==(U_FlaggedIter const& a, U_FlaggedIter const& b) {
    if (a.m_set != b.m_set) return false;
    return !a.m_set || a.m_it == b.m_it;
  }
  friend bool operator!=(U_FlaggedIter const& a, U_FlaggedIter const& b) { return !(a == b); }

 private:
  Iterator m_it;
  bool m_set;
};

}  // namespace detail

// Mutable flagged iterator over Container.
template <class Container, class Value, class Deref>
using U_Iter = detail::U_FlaggedIter<typename Container::iterator, Value, Deref>;

// Constant flagged iterator over Container.
template <class Container, class Value, class Deref>
using U_ConstIter = detail::U_FlaggedIter<typename Container::const_iterator, Value, Deref>;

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
