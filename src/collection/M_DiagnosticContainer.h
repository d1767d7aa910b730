// M_DiagnosticContainer: the store at the heart of a diagnostic collection. Diagnostics that rank equal under
// M_orderDiagnosticByLoc (same top-level location, message number and parameter texts) fold into one group; every
// inserted instance stays a member of its group, in insertion order. The first member is the group's
// representative; the group key is the diagnostic that created the group and is used for ordering only.
//
// Each member carries a 64-bit tag chosen by the inserter (0 by default). The collection uses it to remember which
// analysed file contributed the member, so that removing a file removes exactly its members.
#ifndef VELK_COLLECTION_M_DIAGNOSTICCONTAINER_H
#define VELK_COLLECTION_M_DIAGNOSTICCONTAINER_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "collection/U_Iter.h"
#include "message/M_Diagnostic.h"
#include "util/U_BPtr.h"

// The members of one group, with the inserter's tag of each member at the same position.
class M_DiagnosticGroup {
 public:
  using Members = std::vector<U_BPtr<M_Diagnostic>>;

  Members& members() { return m_Members; }
  Members const& members() const { return m_Members; }
  std::vector<std::uint64_t>& tags() { return m_Tags; }
  std::vector<std::uint64_t> const& tags() const { return m_Tags; }

  void append(U_BPtr<M_Diagnostic> const& d, std::uint64_t tag) {
    m_Members.push_back(d);
    m_Tags.push_back(tag);
  }

 private:
  Members m_Members;
  std::vector<std::uint64_t> m_Tags;
};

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
  using Groups = std::map<U_BPtr<M_Diagnostic>, M_DiagnosticGroup, IsDiagnosticLess>;
  // Dereferencing a group iterator yields the group's member vector.
  using GroupIter = U_Iter<Groups, Members, U_IterMapVectorDeref>;
  using ConstGroupIter = U_ConstIter<Groups, Members, U_IterMapVectorDeref>;

  M_DiagnosticContainer() = default;
  M_DiagnosticContainer(M_DiagnosticContainer const&) = default;
  M_DiagnosticContainer& operator=(M_DiagnosticContainer const&) = default;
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

  // Removes every group.
  void clearGroups() { m_Groups.clear(); }

  std::size_t groupCount() const { return m_Groups.size(); }
  Groups& groups() { return m_Groups; }
  Groups const& groups() const { return m_Groups; }
  ConstGroupIter groupsEnd() const { return ConstGroupIter(m_Groups.end()); }
  ConstGroupIter findGroup(U_BPtr<M_Diagnostic> const& d) const { return ConstGroupIter(m_Groups.find(d)); }

 private:
  Groups m_Groups;
  Members m_EmptyMembers;  // always empty; returned by duplicates() for a missing group
};

#endif
