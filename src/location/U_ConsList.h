// U_ConsList<T>: a persistent, singly linked list of immutable elements whose cells are shared between copies.
//
// Contract:
// - A list is one pointer to its head cell (null = empty). Copying a list shares all of its cells; pushing a new
//   element at the front of one copy never changes what another copy sees. Elements are never modified once in a
//   cell, so the list hands them out by constant reference only.
// - Every cell counts the lists and cells that refer to it. Releasing a list walks from its head, freeing each cell
//   whose count drops to 0 and stopping at the first cell that is still referenced. The walk is a loop, not a
//   recursion, so a chain of any length is released in constant stack depth (an element's own destructor may still
//   release other lists; that nests by the depth of such element structure, not by the chain length).
// - Single-threaded: the counts are plain integers.
#ifndef VELK_LOCATION_U_CONSLIST_H
#define VELK_LOCATION_U_CONSLIST_H

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

template <class T>
class U_ConsList {
 public:
  // One list cell. `count` is the number of lists and cells whose pointer refers to this cell.
  struct Cell {
    template <class... Args>
    explicit Cell(Cell* n, Args&&... args) : next(n), count(1), node(std::forward<Args>(args)...) {}
    Cell* next;
    std::uint64_t count;
    T const node;
  };

  // Forward iteration over the elements, head first.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = T const*;
    using reference = T const&;

    const_iterator() = default;
    explicit const_iterator(Cell const* c) : cell(c) {}
    reference operator*() const { return cell->node; }
    pointer operator->() const { return &cell->node; }
    const_iterator& operator++() {
      cell = cell->next;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      cell = cell->next;
      return old;
    }
    friend bool operator==(const_iterator a, const_iterator b) { return a.cell == b.cell; }
    friend bool operator!=(const_iterator a, const_iterator b) { return a.cell != b.cell; }

   private:
    Cell const* cell = nullptr;
  };
  using iterator = const_iterator;
  using value_type = T;

  U_ConsList() noexcept = default;
  U_ConsList(U_ConsList const& other) noexcept : head(other.head) {
    if (head) ++head->count;
  }
  U_ConsList(U_ConsList&& other) noexcept : head(other.head) { other.head = nullptr; }
  // The elements of [first, last) in that order (the first one becomes the head).
  template <class InputIt>
  U_ConsList(InputIt first, InputIt last) {
    Cell** link = &head;
    try {
      for (; first != last; ++first) {
        *link = new Cell(nullptr, *first);
        link = &(*link)->next;
      }
    } catch (...) {
      clear();
      throw;
    }
  }
  ~U_ConsList() { clear(); }

  U_ConsList& operator=(U_ConsList const& other) noexcept {
    // Take the new reference first so that assigning a list to itself (or to a list sharing cells) is safe.
    Cell* const h = other.head;
    if (h) ++h->count;
    release(head);
    head = h;
    return *this;
  }
  U_ConsList& operator=(U_ConsList&& other) noexcept {
    if (this != &other) {
      Cell* const h = other.head;
      other.head = nullptr;
      release(head);
      head = h;
    }
    return *this;
  }

  // Puts a new element in front; the old cells are shared with every other copy of the old list.
  void push_front(T const& value) { head = new Cell(head, value); }
  void push_front(T&& value) { head = new Cell(head, std::move(value)); }
  template <class... Args>
  void emplace_front(Args&&... args) {
    head = new Cell(head, std::forward<Args>(args)...);
  }

  // REQUIRES: not empty. Drops the head element from this list (other copies keep it).
  void pop_front() noexcept {
    Cell* const old = head;
    head = old->next;
    if (head) ++head->count;
    release(old);
  }

  // REQUIRES: not empty.
  T const& front() const { return head->node; }
  // The list without its head element (shares the cells). REQUIRES: not empty.
  U_ConsList tail() const {
    U_ConsList t;
    t.head = head->next;
    if (t.head) ++t.head->count;
    return t;
  }

  bool empty() const noexcept { return head == nullptr; }
  // Number of elements; walks the list.
  std::size_t size() const noexcept {
    std::size_t n = 0;
    for (Cell const* c = head; c; c = c->next) ++n;
    return n;
  }
  // The elements head first, as a vector.
  std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }

  const_iterator begin() const { return const_iterator(head); }
  const_iterator end() const { return const_iterator(); }

  // Releases this list's reference; the list is empty afterwards.
  void clear() noexcept {
    Cell* const h = head;
    head = nullptr;
    release(h);
  }

  // The head cell address (null when empty): two lists with the same handle share every element.
  Cell const* getHandle() const noexcept { return head; }
  static void swap(U_ConsList& a, U_ConsList& b) noexcept { std::swap(a.head, b.head); }

 private:
  // Drops one reference to `cell` and frees every cell that thereby becomes unreferenced, iteratively.
  static void release(Cell* cell) noexcept {
    while (cell && --cell->count == 0) {
      Cell* const next = cell->next;
      // The freed cell's reference to `next` is handed over to this loop, which drops it on the next round.
      delete cell;
      cell = next;
    }
  }

  Cell* head = nullptr;
};

#endif  // VELK_LOCATION_U_CONSLIST_H
