// U_DataTable<T>: a map from 64-bit handle values (for example the address of an interned key) to values of T, held
// in a bit-indexed trie of the same design as the key trie: a search tests the key's bits from the lowest upwards,
// bit indices grow from the root downwards, and a link to a node whose bit is not greater than the current one
// closes a search. The head node has key 0 and a bit index beyond every real bit, so it always ends up at the bottom.
//
// A look-up of a key that was never stored returns a default T. Single-threaded, like the key trie.
#ifndef VELK_TEXT_U_DATATABLE_H
#define VELK_TEXT_U_DATATABLE_H

#include <cstdint>

template <class T>
class U_DataTable {
 public:
  U_DataTable() : m_root(new Node{0, kHeadBit, T(), nullptr, nullptr}) { m_root->left = m_root->right = m_root; }
  ~U_DataTable() { destroy(m_root); }
  U_DataTable(U_DataTable const&) = delete;
  U_DataTable& operator=(U_DataTable const&) = delete;

  // The value stored for key, or T() when there is none.
  T get(std::uint64_t key) const {
    Node const* found = search(key);
    return found->key == key ? found->value : T();
  }

  // Stores value for key, replacing an earlier value.
  void set(std::uint64_t key, T value) {
    Node* found = search(key);
    if (found->key == key) {
      found->value = value;
      return;
    }
    std::uint64_t diff = found->key ^ key;
    int d = 0;
    while (((diff >> d) & 1u) == 0) ++d;

    Node** link = &m_root;
    int previous = -1;
    for (;;) {
      Node* n = *link;
      if (d <= n->bit || n->bit <= previous) break;
      previous = n->bit;
      link = bitOf(key, n->bit) ? &n->right : &n->left;
    }
    Node* n = *link;
    Node* node = new Node{key, d, value, nullptr, nullptr};
    if (bitOf(key, d)) {
      node->right = node;
      node->left = n;
    } else {
      node->left = node;
      node->right = n;
    }
    *link = node;
  }

 private:
  // One bit beyond the 64 bits of a key: the head's bit index. (A 32-bit mask would not order above differences in
  // the upper half of a 64-bit handle.)
  static constexpr int kHeadBit = 64;

  struct Node {
    std::uint64_t key;
    int bit;
    T value;
    Node* left;
    Node* right;
  };

  static bool bitOf(std::uint64_t key, int bit) { return bit < 64 && ((key >> bit) & 1u) != 0; }

  Node* search(std::uint64_t key) const {
    Node* node = m_root;
    int b = node->bit;
    for (;;) {
      Node* next = bitOf(key, b) ? node->right : node->left;
      if (next->bit <= b) return next;
      node = next;
      b = next->bit;
    }
  }

  // Deletes n and every node it owns through down-links (depth at most 65).
  static void destroy(Node* n) {
    if (n->left->bit > n->bit) destroy(n->left);
    if (n->right->bit > n->bit) destroy(n->right);
    delete n;
  }

  Node* m_root;
};

#endif  // VELK_TEXT_U_DATATABLE_H
