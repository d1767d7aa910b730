// A table of interned keys (sequences of elements of type E, char or int) on a bit-indexed trie.
//
// Keys are stored once, each followed by a 0 element, in blocks that never move (U_KeyStorage): a fresh block holds
// 30 elements; when a key being built outgrows its block it is carried to a new block of n + 15 elements when n > 29
// pending elements must move, else 30. The trie (U_KeyNode) tests single bits of a key; bit i is bit (i mod W),
// counted from the least significant bit, of element i / W, where W is the element width in bits, and bits beyond
// a key's length read as 0. A node's link to a node with a greater bit index is a down-link (it owns that node);
// any other link is an up-link that ends a search. The head node holds the empty key and bit 2147483647.
//
// Usage: push() the elements of a key, then getKey() returns the node of the unique stored copy (inserting it when
// new). Keys that differ only by trailing 0 elements are the same key. Looking up a key that is already present
// through getKey(data, length) allocates nothing. Not thread-safe.
#ifndef VELK_UTIL_U_KEYTABLE_H
#define VELK_UTIL_U_KEYTABLE_H

#include <algorithm>
#include <climits>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

// A key: its elements and its element count including the terminating 0 element.
template <class E>
struct U_Key {
  E const* data;
  int length;
};

template <class E>
struct U_KeyNode {
  E const* key;  // the interned elements, 0-terminated
  int length;    // element count including the terminating 0
  int bit;       // the bit index this node tests
  U_KeyNode* left;
  U_KeyNode* right;
};

// One storage block: [begin, end) holds elements, [keyStart, cur) the key being built.
template <class E>
struct U_KeyBlock {
  explicit U_KeyBlock(std::size_t capacity)
      : begin(new E[capacity]), cur(begin), end(begin + capacity), keyStart(begin) {}
  ~U_KeyBlock() { delete[] begin; }
  U_KeyBlock(U_KeyBlock const&) = delete;
  U_KeyBlock& operator=(U_KeyBlock const&) = delete;

  std::size_t capacity() const { return std::size_t(end - begin); }

  E* begin;
  E* cur;
  E* end;
  E* keyStart;
};

template <class E>
class U_KeyStorage {
 public:
  static constexpr int kBlockSize = 30;
  static constexpr int kCarryExtra = 15;
  // Longest key (elements including the terminator) whose bit indices still fit in an int.
  static constexpr int kMaxKeyLength = INT_MAX / int(sizeof(E) * CHAR_BIT) - 1;

  U_KeyStorage() { blocks.push_back(new U_KeyBlock<E>(kBlockSize)); }
  ~U_KeyStorage() {
    for (U_KeyBlock<E>* b : blocks) delete b;
  }
  U_KeyStorage(U_KeyStorage const&) = delete;
  U_KeyStorage& operator=(U_KeyStorage const&) = delete;

  // Appends e to the pending key, carrying the pending elements to a new block when the current one is full.
  // Throws std::length_error when the pending key would exceed kMaxKeyLength.
  void push(E e) {
    U_KeyBlock<E>* b = blocks.back();
    if (b->cur == b->end) {
      std::size_t n = std::size_t(b->end - b->keyStart);
      if (n >= std::size_t(kMaxKeyLength)) throw std::length_error("key too long");
      std::size_t capacity = n > 29 ? n + kCarryExtra : std::size_t(kBlockSize);
      std::unique_ptr<U_KeyBlock<E>> fresh(new U_KeyBlock<E>(capacity));
      std::copy(b->keyStart, b->end, fresh->begin);
      fresh->cur = fresh->begin + n;
      blocks.push_back(fresh.get());
      b = fresh.release();
    }
    *b->cur++ = e;
  }

  // Appends the terminating 0 and returns the pending key; it stays pending until commit() or discard().
  U_Key<E> getKey() {
    push(E(0));
    U_KeyBlock<E>* b = blocks.back();
    return U_Key<E>{b->keyStart, int(b->cur - b->keyStart)};
  }

  // Makes the pending key permanent.
  void commit() { blocks.back()->keyStart = blocks.back()->cur; }
  // Drops the pending elements.
  void discard() { blocks.back()->cur = blocks.back()->keyStart; }

  int pendingLength() const { return int(blocks.back()->cur - blocks.back()->keyStart); }
  std::size_t blockCount() const { return blocks.size(); }
  U_KeyBlock<E> const& block(std::size_t i) const { return *blocks[i]; }
  U_KeyBlock<E> const& currentBlock() const { return *blocks.back(); }

 private:
  std::vector<U_KeyBlock<E>*> blocks;
};

template <class E>
class U_KeyTable {
 public:
  typedef U_KeyNode<E> Node;
  static constexpr int kElementBits = int(sizeof(E) * CHAR_BIT);
  static constexpr int kHeadBit = INT_MAX;

  // Stores the empty key and makes the head node, linked to itself on both sides.
  U_KeyTable() : root(nullptr) {
    U_Key<E> empty = storage.getKey();
    root = new Node{empty.data, empty.length, kHeadBit, nullptr, nullptr};
    root->left = root->right = root;
    storage.commit();
  }

  // Collects the nodes along their down-links with an explicit stack (the trie may be deep), then deletes them:
  // up-links point to nodes that may be deleted first, so no link is followed once deletion starts.
  ~U_KeyTable() {
    std::vector<Node*> nodes(1, root);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      Node* n = nodes[i];
      if (n->left->bit > n->bit) nodes.push_back(n->left);
      if (n->right->bit > n->bit && n->right != n->left) nodes.push_back(n->right);
    }
    for (Node* n : nodes) delete n;
  }
  U_KeyTable(U_KeyTable const&) = delete;
  U_KeyTable& operator=(U_KeyTable const&) = delete;

  void push(E e) { storage.push(e); }
  void discard() { storage.discard(); }

  // Finishes the pending key and returns the node of its unique stored copy, inserting it when new.
  Node const* getKey() {
    U_Key<E> k = storage.getKey();
    Node* next = search(k.data, k.length);
    int d = firstDifferingBit(k.data, k.length, next->key, next->length);
    if (d < 0) {
      storage.discard();
      return next;
    }
    Node* n = nullptr;
    Node** link = &root;
    int previousBit = -1;
    for (;;) {
      n = *link;
      if (d <= n->bit || n->bit <= previousBit) break;
      previousBit = n->bit;
      link = testBit(k.data, k.length, n->bit) ? &n->right : &n->left;
    }
    Node* fresh = new Node{k.data, k.length, d, nullptr, nullptr};
    storage.commit();
    if (testBit(k.data, k.length, d)) {
      fresh->right = fresh;
      fresh->left = n;
    } else {
      fresh->left = fresh;
      fresh->right = n;
    }
    *link = fresh;
    return fresh;
  }
  Node const* getHandle() { return getKey(); }

  // The node of the key data[0, length) (no terminator needed), or null when absent. Allocates nothing.
  Node const* find(E const* data, int length) const {
    if (length < 0) length = 0;
    if (length >= U_KeyStorage<E>::kMaxKeyLength) return nullptr;
    Node* next = search(data, length);
    return firstDifferingBit(data, length, next->key, next->length) < 0 ? next : nullptr;
  }

  // The node of the key data[0, length): found without allocating when present and nothing is pending,
  // otherwise pushed and finished like getKey().
  Node const* getKey(E const* data, int length) {
    if (storage.pendingLength() == 0) {
      if (Node const* found = find(data, length)) return found;
    }
    try {
      for (int i = 0; i < length; ++i) storage.push(data[i]);
    } catch (...) {
      storage.discard();
      throw;
    }
    return getKey();
  }

  U_KeyStorage<E> const& getStorage() const { return storage; }

  // Bit i of a key of length elements; bits beyond the key read as 0.
  static bool testBit(E const* key, int length, int i) {
    int index = i / kElementBits;
    if (index >= length) return false;
    typedef typename std::make_unsigned<E>::type Unsigned;
    return (static_cast<Unsigned>(key[index]) >> (i % kElementBits)) & 1u;
  }

  // The first bit index at which the two keys differ (missing elements read as 0), or -1 when they do not.
  static int firstDifferingBit(E const* a, int aLength, E const* b, int bLength) {
    typedef typename std::make_unsigned<E>::type Unsigned;
    int longest = std::max(aLength, bLength);
    for (int j = 0; j < longest; ++j) {
      Unsigned x = static_cast<Unsigned>(j < aLength ? a[j] : E(0));
      Unsigned y = static_cast<Unsigned>(j < bLength ? b[j] : E(0));
      if (x != y) {
        unsigned int diff = static_cast<unsigned int>(x ^ y);
        int position = 0;
        while (!((diff >> position) & 1u)) ++position;
        return j * kElementBits + position;
      }
    }
    return -1;
  }

 private:
  // Follows the bits of the key from the root until an up-link; returns the node it reaches.
  Node* search(E const* key, int length) const {
    Node* node = root;
    int b = root->bit;
    for (;;) {
      Node* next = testBit(key, length, b) ? node->right : node->left;
      if (next->bit <= b) return next;
      node = next;
      b = next->bit;
    }
  }

  Node* root;
  U_KeyStorage<E> storage;
};

extern template class U_KeyTable<char>;
extern template class U_KeyTable<int>;

#endif
