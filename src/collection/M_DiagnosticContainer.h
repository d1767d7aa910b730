// M_DiagnosticContainer: the store at the heart of a diagnostic collection. Diagnostics that rank equal under
// M_orderDiagnosticByLoc (same top-level location, message number and parameter texts) fold into one group; every
// inserted instance stays a member of its group, in insertion order. The first member is the group's
// representative; the group key is the diagnostic that created the group and is used for ordering only.
//
// Each member carries a tag of 63 bits chosen by the inserter (0 by default). The collection uses it to remember
// which analysed file contributed the member, so that removing a file removes exactly its members.
#ifndef VELK_COLLECTION_M_DIAGNOSTICCONTAINER_H
#define VELK_COLLECTION_M_DIAGNOSTICCONTAINER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "collection/U_Iter.h"
#include "message/M_Diagnostic.h"
#include "util/U_BPtr.h"
#include "util/U_FixedPool.h"
#include "util/U_OpenHashTable.h"

// The members of one group, with the inserter's tag of each member at the same position.
//
// Most groups have one member, so a group keeps its tags in one word: the tag itself while there is one member,
// otherwise a pointer to a vector holding the tags of all members (allocated when the second member joins, freed
// when one member is left). Tags are 63-bit values; the highest bit of a tag is not kept.
class M_DiagnosticGroup {
 public:
  // Member vectors are small (most groups have one member): their storage comes from the small-block pools.
  using Members = std::vector<U_BPtr<M_Diagnostic>, U_PoolAllocator<U_BPtr<M_Diagnostic>>>;
  static constexpr std::uint64_t kTagMask = ~(std::uint64_t(1) << 63);

  M_DiagnosticGroup() : m_TagWord(0) {}
  M_DiagnosticGroup(M_DiagnosticGroup const& other);
  M_DiagnosticGroup(M_DiagnosticGroup&& other) noexcept;
  M_DiagnosticGroup& operator=(M_DiagnosticGroup const& other);
  M_DiagnosticGroup& operator=(M_DiagnosticGroup&& other) noexcept;
  ~M_DiagnosticGroup() { delete tagVector(); }

  Members& members() { return m_Members; }
  Members const& members() const { return m_Members; }

  // The tag of member i; 0 for a member that was added to members() directly, without a tag.
  std::uint64_t tag(std::size_t i) const;

  void append(U_BPtr<M_Diagnostic> const& d, std::uint64_t tag);

  // Removes every member for which drop(member, tag) is true; the others keep their order and tags. Returns
  // whether the first member was removed. drop is asked once per member.
  template <class Drop>
  bool removeIf(Drop drop);

 private:
  // The tag vector while the group keeps one, else null. A word with the lowest bit set is a tag (shifted left by
  // one); 0 means no tag yet; anything else is the vector's address.
  std::vector<std::uint64_t>* tagVector() const {
    return (m_TagWord & 1u) != 0 ? nullptr : reinterpret_cast<std::vector<std::uint64_t>*>(m_TagWord);
  }
  // Sets the word to the one tag of a group of one member.
  void setInlineTag(std::uint64_t tag) { m_TagWord = ((tag & kTagMask) << 1) | 1u; }

  Members m_Members;
  std::uintptr_t m_TagWord;
};

template <class Drop>
bool M_DiagnosticGroup::removeIf(Drop drop) {
  std::vector<std::uint64_t>* tags = tagVector();
  if (tags != nullptr) tags->resize(m_Members.size(), 0);
  // Compacts in place; the tag of member i is read before any later write can reach position i.
  std::size_t out = 0;
  std::uint64_t firstKept = 0;
  std::size_t firstKeptAt = 0;
  for (std::size_t i = 0; i < m_Members.size(); ++i) {
    std::uint64_t const t = tag(i);
    if (drop(m_Members[i], t)) continue;
    if (out != i) {
      m_Members[out] = m_Members[i];
      if (tags != nullptr) (*tags)[out] = t;
    }
    if (out == 0) {
      firstKept = t;
      firstKeptAt = i;
    }
    ++out;
  }
  if (out == m_Members.size()) return false;
  bool const firstRemoved = out == 0 || firstKeptAt != 0;
  m_Members.resize(out);
  if (tags != nullptr && out > 1) {
    tags->resize(out);
    return firstRemoved;
  }
  delete tags;
  m_TagWord = 0;
  if (out != 0) setInlineTag(firstKept);
  return firstRemoved;
}

class M_DiagnosticContainer {
 public:
  // a < b exactly when M_orderDiagnosticByLoc(a, b) is -1.
  struct IsDiagnosticLess {
    bool operator()(U_BPtr<M_Diagnostic> const& a, U_BPtr<M_Diagnostic> const& b) const;
  };
  // a equals b exactly when M_orderDiagnosticByLoc(a, b) is 0.
  struct IsDiagnosticEqual {
    bool operator()(U_BPtr<M_Diagnostic> const& a, U_BPtr<M_Diagnostic> const& b) const;
  };

  using Members = M_DiagnosticGroup::Members;
  // The map's nodes come from the small-block pools too.
  using Groups = std::map<U_BPtr<M_Diagnostic>, M_DiagnosticGroup, IsDiagnosticLess,
                          U_PoolAllocator<std::pair<U_BPtr<M_Diagnostic> const, M_DiagnosticGroup>>>;
  // Dereferencing a group iterator yields the group's member vector.
  using GroupIter = U_Iter<Groups, Members, U_IterMapVectorDeref>;
  using ConstGroupIter = U_ConstIter<Groups, Members, U_IterMapVectorDeref>;

  M_DiagnosticContainer() = default;
  // Copies the groups and the empty member list.
  M_DiagnosticContainer(M_DiagnosticContainer const& other);
  M_DiagnosticContainer& operator=(M_DiagnosticContainer const& other);
  virtual ~M_DiagnosticContainer() = default;

  // Appends d to the group equal to it, creating the group (keyed by d) when there is none. Returns the group
  // and whether it was created. REQUIRES: d is set.
  std::pair<GroupIter, bool> insert(U_BPtr<M_Diagnostic> const& d) { return insert(d, 0); }
  std::pair<GroupIter, bool> insert(U_BPtr<M_Diagnostic> const& d, std::uint64_t tag);

  // Number of members of the group equal to d (of the given group); 0 when there is none (the end position or an
  // unset iterator).
  std::size_t count_duplicates(U_BPtr<M_Diagnostic> const& d) const;
  std::size_t count_duplicates(ConstGroupIter const& g) const;

  // The members of the group equal to d (of the given group); an always-empty vector when there is none.
  Members const& duplicates(U_BPtr<M_Diagnostic> const& d) const;
  Members const& duplicates(ConstGroupIter const& g) const;

  // Removes the whole group equal to d; nothing when there is none.
  void erase_group(U_BPtr<M_Diagnostic> const& d);

  // Removes from the group equal to d every member that is the very object d (identity, not equality); removes
  // the group when no member is left. The group key is kept even when its own object was removed.
  void remove_value(U_BPtr<M_Diagnostic> const& d);

  // Removes from every group each member for which drop(member, tag) is true, and every group left without
  // members. For each surviving group whose first member was removed, calls newFirst(group) once the group holds
  // its remaining members. Groups are visited in order.
  template <class Drop, class NewFirst>
  void removeMembersIf(Drop drop, NewFirst newFirst);

  // Removes every group.
  void clearGroups();

  std::size_t groupCount() const { return m_Groups.size(); }
  // The groups in order, for reading. Changes go through insert() and the removals above, which keep the look-up
  // aids in step with the groups.
  Groups const& groups() const { return m_Groups; }
  ConstGroupIter groupsEnd() const { return ConstGroupIter(m_Groups.end()); }
  ConstGroupIter findGroup(U_BPtr<M_Diagnostic> const& d) const { return ConstGroupIter(m_Groups.find(d)); }
  // The group equal to d, for appending to or reading its members; an iterator at the end position when there is
  // none.
  GroupIter findGroup(U_BPtr<M_Diagnostic> const& d) { return GroupIter(m_Groups.find(d)); }

 private:
  // Removes the group at g and forgets it in the look-up aids; returns the group after it.
  Groups::iterator eraseGroup(Groups::iterator g);
  // Makes the look-up aids describe m_Groups from scratch (after a copy).
  void reindex();

  // Where d belongs: the map's lower bound of d (the group equal to d, or the group before which d's group goes),
  // found through the look-up aids when they know it, and whether that group is equal to d.
  struct Place {
    Groups::iterator at;
    bool equal;
  };
  Place locate(U_BPtr<M_Diagnostic> const& d);

  Groups m_Groups;
  Members m_EmptyMembers;  // always empty; returned by duplicates() for a missing group

  // Look-up aids. Invariant, kept by every change of m_Groups: m_HeaderGroups holds exactly the groups whose key
  // is a header diagnostic, each once under positionHash of its key, and every set hint refers to a group of
  // m_Groups.
  //
  // Where the last insert of a diagnostic in a file went, for a few files at a time (a file's slot is picked by
  // its identity). Analysers report a file's diagnostics mostly in position order, interleaved with those of the
  // headers it includes, so the next diagnostic of a file often belongs to that group or to the place right after
  // it; that is settled with one or two comparisons instead of a walk down the map.
  struct Hint {
    void const* file = nullptr;
    Groups::iterator group;  // set exactly when file is not null
  };
  static constexpr std::size_t kHints = 8;
  Hint& hintFor(void const* file) { return m_Hints[(reinterpret_cast<std::uintptr_t>(file) >> 4) % kHints]; }
  std::array<Hint, kHints> m_Hints;

  // The groups whose key lies in an included file, by a hash of the key's position and message number. Header
  // diagnostics are the ones that many translation units report again, at positions in no particular order (which
  // defeats the file hints): this finds their group without a walk down the map.
  static bool isHeaderDiagnostic(M_Diagnostic const& d) { return d.location.hasInclLocation(); }
  static std::uint64_t positionHash(M_Diagnostic const& d);
  U_OpenHashTable<Groups::iterator, 3> m_HeaderGroups;  // three quarters full at most: it is kept per group
};

template <class Drop, class NewFirst>
void M_DiagnosticContainer::removeMembersIf(Drop drop, NewFirst newFirst) {
  for (auto it = m_Groups.begin(); it != m_Groups.end();) {
    M_DiagnosticGroup& group = it->second;
    bool const firstRemoved = group.removeIf(drop);
    if (group.members().empty()) {
      it = eraseGroup(it);
      continue;
    }
    if (firstRemoved) newFirst(GroupIter(it));
    ++it;
  }
}

#endif
