/*
 * Implements the group's compact tag storage and the container's insert, count and removal paths.
 * A group keeps one member's tag inline in its tag word and moves to an owned heap vector once a
 * second member arrives. The container's look-up aids are the per-file insertion hints and the
 * hash table of header-diagnostic groups. Every change to the map goes through insert(),
 * eraseGroup() or clearGroups(), which update those aids in the same step. Copies rebuild the aids
 * through reindex(), so no aid points into another container's map.
 */
#include "collection/M_DiagnosticContainer.h"

#include <algorithm>
#include <iterator>
#include <memory>

M_DiagnosticGroup::M_DiagnosticGroup(M_DiagnosticGroup const& other)
    : m_Members(other.m_Members), m_TagWord(other.m_TagWord) {
  // The copied word may hold the source's vector address; a fresh copy replaces it so that each
  // group owns, and deletes, only its own vector.
  if (std::vector<std::uint64_t> const* tags = other.tagVector())
    m_TagWord = reinterpret_cast<std::uintptr_t>(new std::vector<std::uint64_t>(*tags));
}

M_DiagnosticGroup::M_DiagnosticGroup(M_DiagnosticGroup&& other) noexcept
    : m_Members(std::move(other.m_Members)), m_TagWord(other.m_TagWord) {
  other.m_Members.clear();
  // A zeroed word makes tagVector() null, so the moved-from group's destructor deletes nothing.
  other.m_TagWord = 0;
}

M_DiagnosticGroup& M_DiagnosticGroup::operator=(M_DiagnosticGroup const& other) {
  // Copy-then-move: the move assignment frees this group's old vector before taking the copy's
  // word.
  if (this != &other) *this = M_DiagnosticGroup(other);
  return *this;
}

M_DiagnosticGroup& M_DiagnosticGroup::operator=(M_DiagnosticGroup&& other) noexcept {
  if (this != &other) {
    delete tagVector();
    m_Members = std::move(other.m_Members);
    m_TagWord = other.m_TagWord;
    other.m_Members.clear();
    other.m_TagWord = 0;
  }
  return *this;
}

std::uint64_t M_DiagnosticGroup::tag(std::size_t i) const {
  // Members appended directly through members(), past the vector's end, read as tag 0.
  if (std::vector<std::uint64_t> const* tags = tagVector()) return i < tags->size() ? (*tags)[i] : 0;
  // The inline word is the tag shifted left by one, with the low bit set: tag 5 is stored as 11,
  // and 11 >> 1 gives 5. A word of 0 yields 0.
  return i == 0 ? m_TagWord >> 1 : 0;
}

void M_DiagnosticGroup::append(U_BPtr<M_Diagnostic> const& d, std::uint64_t tag) {
  // Only a truly empty group takes the inline form; members pushed directly without tags make the
  // group fall through to the vector path.
  if (m_Members.empty() && tagVector() == nullptr) {
    m_Members.push_back(d);
    setInlineTag(tag);
    return;
  }
  std::vector<std::uint64_t>* tags = tagVector();
  if (tags == nullptr) {
    // The second member: move the tags out of the word, padding members that came without one.
    auto owned = std::make_unique<std::vector<std::uint64_t>>();
    owned->reserve(m_Members.size() + 1);
    for (std::size_t i = 0; i < m_Members.size(); ++i) owned->push_back(this->tag(i));
    tags = owned.release();
    m_TagWord = reinterpret_cast<std::uintptr_t>(tags);
  }
  // Pads with 0 for members pushed directly since the last append, so the new tag lands at the new
  // member's index. With 3 members and 2 tags, the vector grows to 3 before the push.
  tags->resize(m_Members.size(), 0);
  m_Members.push_back(d);
  // The mask drops bit 63, matching what the inline form can keep.
  tags->push_back(tag & kTagMask);
}

namespace {

// M_orderDiagnosticByLoc(a, b). That ordering decides by the top-level position first; diagnostics at different
// positions are ordered here by the position alone (inline), and only those at one position take the full
// comparison. Group look-ups compare this way millions of times.
int orderByLoc(U_BPtr<M_Diagnostic> const& a, U_BPtr<M_Diagnostic> const& b) {
  U_Comparison const c = U_orderLocationByTopLevelOnly(a->location, b->location);
  return c != 0 ? c : M_orderDiagnosticByLoc(a, b);
}

}  // namespace

bool M_DiagnosticContainer::IsDiagnosticLess::operator()(U_BPtr<M_Diagnostic> const& a,
                                                         U_BPtr<M_Diagnostic> const& b) const {
  return orderByLoc(a, b) == -1;
}

bool M_DiagnosticContainer::IsDiagnosticEqual::operator()(U_BPtr<M_Diagnostic> const& a,
                                                          U_BPtr<M_Diagnostic> const& b) const {
  return orderByLoc(a, b) == 0;
}

M_DiagnosticContainer::M_DiagnosticContainer(M_DiagnosticContainer const& other)
    : m_Groups(other.m_Groups), m_EmptyMembers(other.m_EmptyMembers) {
  // The copied map has new nodes; hints and header entries are rebuilt so none refers to the
  // source's iterators.
  reindex();
}

M_DiagnosticContainer& M_DiagnosticContainer::operator=(M_DiagnosticContainer const& other) {
  if (this != &other) {
    m_Groups = other.m_Groups;
    m_EmptyMembers = other.m_EmptyMembers;
    reindex();
  }
  return *this;
}

std::uint64_t M_DiagnosticContainer::positionHash(M_Diagnostic const& d) {
  // Everything that equal diagnostics share and that is read in place: file identity, line, column, message.
  auto mix = [](std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
  };
  // The file enters by its handle's address, so the hash depends on identity rather than on name
  // text.
  std::uint64_t h = reinterpret_cast<std::uintptr_t>(d.location.getFilename().getHandle());
  h = mix(h, static_cast<std::uint32_t>(d.location.getLine()));
  h = mix(h, static_cast<std::uint32_t>(d.location.getColumn()));
  return mix(h, static_cast<std::uint32_t>(d.msgId));
}

void M_DiagnosticContainer::reindex() {
  m_Hints = std::array<Hint, kHints>();
  m_HeaderGroups.clear();
  for (auto g = m_Groups.begin(); g != m_Groups.end(); ++g)
    if (isHeaderDiagnostic(*g->first)) m_HeaderGroups.insert(positionHash(*g->first), g);
}

M_DiagnosticContainer::Groups::iterator M_DiagnosticContainer::eraseGroup(Groups::iterator g) {
  if (isHeaderDiagnostic(*g->first)) m_HeaderGroups.erase(positionHash(*g->first), g);
  // Each hint naming the erased group is cleared, so no hint keeps an iterator to a freed node.
  for (Hint& h : m_Hints)
    if (h.file != nullptr && h.group == g) h = Hint();
  return m_Groups.erase(g);
}

void M_DiagnosticContainer::clearGroups() {
  m_Groups.clear();
  m_Hints = std::array<Hint, kHints>();
  m_HeaderGroups.clear();
}

M_DiagnosticContainer::Place M_DiagnosticContainer::locate(U_BPtr<M_Diagnostic> const& d) {
  // At most 8 hash candidates are compared; a default iterator means none matched, and the search
  // continues below.
  if (isHeaderDiagnostic(*d)) {
    // Groups at one position with one message differ in their parameters only; past a few of them the map is as
    // quick as the table.
    constexpr std::size_t kMaxCandidates = 8;
    Groups::iterator const g = m_HeaderGroups.find(
        positionHash(*d), [&d](Groups::iterator const& c) { return orderByLoc(d, c->first) == 0; }, kMaxCandidates);
    if (g != Groups::iterator()) return {g, true};
  }
  void const* const file = d->location.getFilename().getHandle();
  // A slot is shared by files whose addresses map to it, hence the file check before trusting the
  // group.
  Hint const& h = hintFor(file);
  if (file != nullptr && h.file == file) {
    // d in the hinted group, or between it and the next group.
    int const c = orderByLoc(d, h.group->first);
    if (c == 0) return {h.group, true};
    if (c > 0) {
      Groups::iterator const next = std::next(h.group);
      int const n = next == m_Groups.end() ? -1 : orderByLoc(d, next->first);
      if (n <= 0) return {next, n == 0};
    }
  }
  // One ordering walk down the map otherwise: the found group is equal unless d is less than it.
  Groups::iterator const g = m_Groups.lower_bound(d);
  // lower_bound is the first group not less than d; it equals d exactly when d is not less than it
  // either.
  return {g, g != m_Groups.end() && !m_Groups.key_comp()(d, g->first)};
}

std::pair<M_DiagnosticContainer::GroupIter, bool> M_DiagnosticContainer::insert(U_BPtr<M_Diagnostic> const& d,
                                                                                std::uint64_t tag) {
  Place const place = locate(d);
  Groups::iterator it = place.at;
  if (!place.equal) {
    // at is d's lower bound, so the hint is exact and the new node goes directly before it.
    it = m_Groups.emplace_hint(it, d, M_DiagnosticGroup());
    // Registers the new header group, keeping the one-entry-per-header-group invariant.
    if (isHeaderDiagnostic(*d)) m_HeaderGroups.insert(positionHash(*d), it);
  }
  it->second.append(d, tag);
  // Diagnostics without a file handle leave the hints unchanged.
  if (void const* const file = d->location.getFilename().getHandle()) hintFor(file) = Hint{file, it};
  return {GroupIter(it), !place.equal};
}

std::size_t M_DiagnosticContainer::count_duplicates(U_BPtr<M_Diagnostic> const& d) const {
  auto it = m_Groups.find(d);
  return it == m_Groups.end() ? 0 : it->second.members().size();
}

std::size_t M_DiagnosticContainer::count_duplicates(ConstGroupIter const& g) const {
  // An unset iterator or the end position counts as no group.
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
  if (it != m_Groups.end()) eraseGroup(it);
}

void M_DiagnosticContainer::remove_value(U_BPtr<M_Diagnostic> const& d) {
  auto it = m_Groups.find(d);
  if (it == m_Groups.end()) return;
  // Matches by handle identity, so equal but distinct diagnostics stay members.
  it->second.removeIf([&d](U_BPtr<M_Diagnostic> const& m, std::uint64_t) { return m.getHandle() == d.getHandle(); });
  // Goes through eraseGroup so the hints and header table drop the group too.
  if (it->second.members().empty()) eraseGroup(it);
}
