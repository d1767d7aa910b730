#include "collection/M_DiagnosticContainer.h"

#include <algorithm>

bool M_DiagnosticContainer::IsDiagnosticLess::operator()(U_BPtr<M_Diagnostic> const& a,
                                                          U_BPtr<M_Diagnostic> const& b) const {
  return M_orderDiagnosticByLoc(a, b) == -1;
}

bool M_DiagnosticContainer::IsDiagnosticEqual::operator()(U_BPtr<M_Diagnostic> const& a,
                                                           U_BPtr<M_Diagnostic> const& b) const {
  return M_orderDiagnosticByLoc(a, b) == 0;
}

std::pair<M_DiagnosticContainer::GroupIter, bool> M_DiagnosticContainer::insert(U_BPtr<M_Diagnostic> const& d,
                                                                                std::uint64_t tag) {
  // One ordering walk: lower_bound, then the found entry is equal unless d is less than it.
  auto it = m_Groups.lower_bound(d);
  bool created = false;
  if (it == m_Groups.end() || m_Groups.key_comp()(d, it->first)) {
    it = m_Groups.emplace_hint(it, d, M_DiagnosticGroup());
    created = true;
  }
  it->second.append(d, tag);
  return {GroupIter(it), created};
}

std::size_t M_DiagnosticContainer::count_duplicates(U_BPtr<M_Diagnostic> const& d) const {
  auto it = m_Groups.find(d);
  return it == m_Groups.end() ? 0 : it->second.members().size();
}

std::size_t M_DiagnosticContainer::count_duplicates(ConstGroupIter const& g) const {
  if (!g.isSet() || g.get() == m_Groups.end()) return 0;
  return g.get()->second.members().size();
}

M_DiagnosticContainer::Members const& M_DiagnosticContainer::duplicates(U_BPtr<M_Diagnostic> const& d) const {
  auto it = m_Groups.find(d);
  return it == m_Groups.end() ? m_EmptyMembers : it->second.members();
}

M_DiagnosticContainer::Members const& M_DiagnosticContainer::duplicates(ConstGroupIter const& g) const {
  if (!g.isSet() || g.get() == m_Groups.end()) return m_EmptyMembers;
  return g.get()->second.members();
}

void M_DiagnosticContainer::erase_group(U_BPtr<M_Diagnostic> const& d) {
  auto it = m_Groups.find(d);
  if (it != m_Groups.end()) m_Groups.erase(it);
}

void M_DiagnosticContainer::remove_value(U_BPtr<M_Diagnostic> const& d) {
  auto it = m_Groups.find(d);
  if (it == m_Groups.end()) return;
  Members& members = it->second.members();
  std::vector<std::uint64_t>& tags = it->second.tags();
  std::size_t out = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (members[i].getHandle() == d.getHandle()) continue;
    if (out != i) {
      members[out] = members[i];
      tags[out] = tags[i];
    }
    ++out;
  }
  members.resize(out);
  tags.resize(out);
  if (members.empty()) m_Groups.erase(it);
}
