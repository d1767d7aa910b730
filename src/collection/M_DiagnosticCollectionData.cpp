#include "collection/M_DiagnosticCollectionData.h"

#include <algorithm>
#include <stdexcept>

#include "location/U_Location.h"
#include "message/M_MessageTextInfo.h"
#include "options/C_MainSourceFiles.h"
#include "options/C_Options.h"
#include "text/QL_FileStat.h"
#include "text/QL_Filename.h"

namespace {

// The file of a location; the unset file name for a location without data.
U_Filename const& fileOf(U_Location const& loc) { return loc.getFilename(); }

// The file of the location's outermost including location (the translation unit's main file).
U_Filename mainFileOf(U_Location const& loc) { return U_getMainSourceLocation(loc).getFilename(); }

U_BPtr<M_Diagnostic> const& representative(M_DiagnosticContainer::GroupIter const& g) { return g->front(); }

constexpr std::uint32_t kMaxFileNumbers = 1u << 23;
constexpr std::uint64_t kMaxSequence = std::uint64_t(1) << 39;
// The most group iterators reserved for a newly created index key.
constexpr std::size_t kMaxKeyReserve = 64;

// The places a newly created index key reserves. A negative reserve makes the reservation fail with
// std::length_error, as the count is taken as an unsigned size. A positive one is capped: one analysed file
// reporting in thousands of files would otherwise reserve memory growing with the square of its number of groups.
std::size_t keyReserve(std::int32_t reserve) {
  return reserve < 0 ? static_cast<std::size_t>(static_cast<std::int64_t>(reserve))
                     : std::min(static_cast<std::size_t>(reserve), kMaxKeyReserve);
}

// Rewrites every group iterator of an index so that it refers to the group with the same key in `groups`.
template <class Index>
void remapIndex(Index& index, M_DiagnosticContainer& groups) {
  for (auto& entry : index)
    for (auto& g : entry.second) g = groups.findGroup(g.get()->first);
}

// Gives back the spare capacity of a vector that is more than an eighth unused. The vectors of the indices grow by
// doubling; an index lives until the next rebuild (a per-file list until its file is removed), and with millions of
// group iterators the spare places would cost more than the copy.
void trimVector(M_GroupIterVector& v) {
  if (v.capacity() - v.size() > v.size() / 8 + 1) v.shrink_to_fit();
}

template <class Index>
void trimIndex(Index& index) {
  for (auto& entry : index) trimVector(entry.second);
}

// Counts the group iterators a rebuild is going to record under each key of an index, so that every key's vector
// can be allocated at its final size before it is filled. Grown by doubling, the vectors would hold up to twice the
// places they need; trimming them afterwards gives the memory back to the allocator, but not the resident pages
// the rebuild's peak touched.
template <class Index>
class KeyCounter {
 public:
  // Counts one record under key; a run of records under the same key finds it without a look-up.
  void add(typename Index::key_type const& key) {
    if (m_Last == m_Counts.end() || m_Counts.key_comp()(key, m_Last->first) || m_Counts.key_comp()(m_Last->first, key))
      m_Last = m_Counts.emplace(key, 0).first;
    ++m_Last->second;
  }
  // Creates every counted key in the empty index, its vector reserved to the count.
  void presize(Index& index) const {
    for (auto const& c : m_Counts)
      index.emplace_hint(index.end(), c.first, M_GroupIterVector())->second.reserve(c.second);
  }

 private:
  using Counts = std::map<typename Index::key_type, std::size_t, typename Index::key_compare>;
  Counts m_Counts;
  typename Counts::iterator m_Last = m_Counts.end();
};

}  // namespace

M_DiagnosticCollectionData::M_DiagnosticCollectionData()
    : m_IsSrcTU(false), m_Reserve(0), m_LastNumbered(0), m_NextSequence(0), m_LastErrFile(m_ErrFileIndex.end()) {}

M_DiagnosticCollectionData::M_DiagnosticCollectionData(M_DiagnosticCollectionData const& other)
    : M_DiagnosticContainer(other),
      m_AllGroups(other.m_AllGroups),
      m_ErrFileIndex(other.m_ErrFileIndex),
      m_ExpandedErrFileIndex(other.m_ExpandedErrFileIndex),
      m_SourceFileIndex(other.m_SourceFileIndex),
      m_CmaFileIndex(other.m_CmaFileIndex),
      m_SyntaxFileIndex(other.m_SyntaxFileIndex),
      m_MessageIndex(other.m_MessageIndex),
      m_LevelIndex(other.m_LevelIndex),
      m_GroupIndex(other.m_GroupIndex),
      m_ExpandMessages(other.m_ExpandMessages),
      m_IsSrcTU(other.m_IsSrcTU),
      m_Reserve(other.m_Reserve),
      m_FileNumbers(other.m_FileNumbers),
      m_NumberedFiles(other.m_NumberedFiles),
      m_LastNumbered(other.m_LastNumbered),
      m_NextSequence(other.m_NextSequence),
      m_LastErrFile(m_ErrFileIndex.end()) {
  // The copied entries refer to the source's groups; make them refer to this collection's own groups, so that the
  // copy stays valid whatever happens to the source.
  for (auto& g : m_AllGroups) g = findGroup(g.get()->first);
  forEachIndex([this](auto& index, bool) { remapIndex(index, *this); });
}

M_DiagnosticCollectionData::~M_DiagnosticCollectionData() = default;

void M_DiagnosticCollectionData::setIsSrcTU(bool isSrcTU) {
  clear_indices();
  m_IsSrcTU = isSrcTU;
}

void M_DiagnosticCollectionData::setExpandMessages(std::set<int> const& messages) {
  if (&messages != &m_ExpandMessages) m_ExpandMessages = messages;
}

void M_DiagnosticCollectionData::setExpandMessages(std::vector<int> const& messages) {
  m_ExpandMessages = std::set<int>(messages.begin(), messages.end());
}

bool M_DiagnosticCollectionData::isExpandedMessage(U_BPtr<M_Diagnostic> const& d) const {
  // Most messages lie outside the few expanded numbers: the set's bounds settle them without a search.
  if (m_ExpandMessages.empty() || d->msgId < *m_ExpandMessages.begin() || d->msgId > *m_ExpandMessages.rbegin())
    return false;
  return m_ExpandMessages.count(d->msgId) != 0;
}

M_DiagnosticMsgList M_DiagnosticCollectionData::expandMessage(U_BPtr<M_Diagnostic> const& d) const {
  M_DiagnosticMsgList result;
  if (d->params.empty() || !isExpandedMessage(d)) return result;
  for (auto const& p : d->params) {
    auto const* list = dynamic_cast<M_ParamMsgListType const*>(p.pointer());
    if (!list) continue;
    for (auto const& sub : list->messages) {
      U_BPtr<M_Diagnostic> copy(new M_Diagnostic(*d));
      // Assignment keeps the copy's archive id (d's) and takes the sub-diagnostic's data, line and column.
      copy->location = sub->location;
      result.push_back(copy);
    }
    break;
  }
  return result;
}

std::uint64_t M_DiagnosticCollectionData::makeTag(U_Filename const& file, bool expanded) {
  // A load adds all diagnostics of one analysed file in a row: its number is looked up once.
  if (m_LastNumbered == m_NumberedFiles.size() || !(m_NumberedFiles[m_LastNumbered] == file)) {
    auto it = m_FileNumbers.find(file);
    if (it == m_FileNumbers.end()) {
      if (m_NumberedFiles.size() >= kMaxFileNumbers) throw std::length_error("too many analysed files in collection");
      it = m_FileNumbers.emplace(file, static_cast<std::uint32_t>(m_NumberedFiles.size())).first;
      m_NumberedFiles.push_back(file);
    }
    m_LastNumbered = it->second;
  }
  if (m_NextSequence >= kMaxSequence) throw std::length_error("too many diagnostics in collection");
  std::uint64_t seq = m_NextSequence++;
  return (std::uint64_t(m_LastNumbered) << 40) | (seq << 1) | (expanded ? 1u : 0u);
}

std::pair<M_DiagnosticCollectionData::GroupIter, bool> M_DiagnosticCollectionData::addDiagnostic(
    U_String const&, U_Filename const& file, U_BPtr<M_Diagnostic> const& d) {
  std::pair<GroupIter, bool> r = insert(d, makeTag(file, false));
  if (r.second) {
    M_FileIndex::iterator const previous = m_LastErrFile;
    record(m_ErrFileIndex, file, r.first, true, &m_LastErrFile);
    // A load adds the diagnostics of one analysed file in a row, so the list of the previous file is complete once
    // another file's list is recorded to: its spare places go back before they add up over thousands of files.
    if (previous != m_LastErrFile && previous != m_ErrFileIndex.end()) trimVector(previous->second);
  }
  for (auto const& x : expandMessage(d)) {
    std::pair<GroupIter, bool> rx = insert(x, makeTag(file, true));
    if (rx.second) record(m_ExpandedErrFileIndex, file, rx.first, true);
  }
  return r;
}

template <class Index, class Key>
void M_DiagnosticCollectionData::record(Index& index, Key const& key, GroupIter const& g, bool reserve,
                                        typename Index::iterator* last) {
  if (last != nullptr && *last != index.end() && !index.key_comp()(key, (*last)->first) &&
      !index.key_comp()((*last)->first, key)) {
    (*last)->second.push_back(g);
    return;
  }
  auto it = index.lower_bound(key);
  if (it == index.end() || index.key_comp()(key, it->first)) {
    it = index.emplace_hint(it, key, M_GroupIterVector());
    if (reserve && m_Reserve != 0) it->second.reserve(keyReserve(m_Reserve));
  }
  it->second.push_back(g);
  if (last != nullptr) *last = it;
}

void M_DiagnosticCollectionData::clear_indices() {
  m_AllGroups.clear();
  forEachIndex([](auto& index, bool derived) {
    if (derived) index.clear();
  });
}

void M_DiagnosticCollectionData::clear() {
  clear_indices();
  m_ErrFileIndex.clear();
  m_LastErrFile = m_ErrFileIndex.end();
  m_ExpandedErrFileIndex.clear();
  clearGroups();
  m_Reserve = 0;
  m_FileNumbers.clear();
  m_NumberedFiles.clear();
  m_LastNumbered = 0;
  m_NextSequence = 0;
}

bool M_DiagnosticCollectionData::isCrossModuleAnalysisFile(U_Filename const& f) const {
  C_OptionFilename& option = C_getArgCrossModuleAnalysisFile();
  if (!option.isSet()) return false;
  // The option is read on every test, since a later argument set may name another file. Normalising asks the file
  // system, so the file made from a name is kept for as long as the option names the same one.
  struct Cached {
    bool made = false;
    QL_String name;
    U_Filename file;
  };
  static Cached cma;
  if (!cma.made || !(cma.name == option.str())) {
    cma.file = QL_Filename::create(QL_FileStat::getNormalisedFilename(option.str()));
    cma.name = option.str();
    cma.made = true;
  }
  return f == cma.file;
}

void M_DiagnosticCollectionData::applySyntaxRule(GroupIter const& g) {
  for (auto const& m : *g) {
    U_Filename x = mainFileOf(m->location);
    auto it = m_SyntaxFileIndex.find(x);
    if (it == m_SyntaxFileIndex.end()) {
      record(m_SyntaxFileIndex, x, g, true);
      continue;
    }
    // A group is recorded at most once under one translation unit; while g is processed only g is appended, so
    // an earlier record of g under x is the last entry.
    U_BPtr<M_Diagnostic> const& e = representative(it->second.front());
    if (fileOf(m->location) == fileOf(e->location)) {
      if (!(it->second.back() == g)) it->second.push_back(g);
    } else if (U_isLocationLessByTU(m->location, e->location)) {
      m_SyntaxFileIndex.erase(it);
      record(m_SyntaxFileIndex, x, g, true);
    }
  }
}

void M_DiagnosticCollectionData::rebuild(bool withLevelsAndGroups) {
  clear_indices();
  if (m_Reserve == 0 && !m_ErrFileIndex.empty())
    m_Reserve = static_cast<std::int32_t>((groupCount() / m_ErrFileIndex.size()) / 10);
  m_AllGroups.reserve(groupCount());  // every group was created by exactly one load

  // The source files a group is recorded under: the translation unit's main file first when the option asks for it
  // and the diagnostic lies in another file, then its own file.
  auto forSourceFiles = [this](M_Diagnostic const& d, auto&& fn) {
    if (m_IsSrcTU && !C_isMainSourceFile(d.location)) fn(mainFileOf(d.location), false);
    fn(fileOf(d.location), true);
  };

  // The source-file and message indices hold an entry per group (or two), the largest of the derived indices:
  // count first, so that each key's vector is filled without spare places.
  {
    KeyCounter<M_FileIndex> sourceKeys;
    KeyCounter<M_IntIndex> messageKeys;
    auto countSource = [&sourceKeys](U_Filename const& f, bool) { sourceKeys.add(f); };
    for (auto const& entry : m_ErrFileIndex) {
      for (GroupIter const& g : entry.second) {
        M_Diagnostic const& d = *representative(g);
        forSourceFiles(d, countSource);
        messageKeys.add(d.msgId);
      }
    }
    for (auto const& entry : m_ExpandedErrFileIndex)
      for (GroupIter const& g : entry.second) forSourceFiles(*representative(g), countSource);
    // The source-file keys are created here rather than by record(); a negative reserve fails them alike.
    if (m_Reserve < 0) M_GroupIterVector().reserve(keyReserve(m_Reserve));
    sourceKeys.presize(m_SourceFileIndex);
    messageKeys.presize(m_MessageIndex);
  }

  M_FileIndex::iterator lastSource = m_SourceFileIndex.end();
  M_FileIndex::iterator lastCma = m_CmaFileIndex.end();
  GroupIter const* current = nullptr;
  auto recordSource = [this, &lastSource, &current](U_Filename const& f, bool own) {
    record(m_SourceFileIndex, f, *current, true, own ? &lastSource : nullptr);
  };
  for (auto const& entry : m_ErrFileIndex) {
    bool const cma = isCrossModuleAnalysisFile(entry.first);
    for (GroupIter const& g : entry.second) {
      M_Diagnostic const& d = *representative(g);
      m_AllGroups.push_back(g);
      current = &g;
      forSourceFiles(d, recordSource);
      if (cma) record(m_CmaFileIndex, fileOf(d.location), g, true, &lastCma);
      if (d.hardError) applySyntaxRule(g);
      record(m_MessageIndex, d.msgId, g, false);
      if (withLevelsAndGroups) {
        auto const& info = M_getMessageTextInfo(d.msgId);
        record(m_LevelIndex, info.getLevel(), g, true);
        record(m_GroupIndex, info.getGroup(), g, true);
      }
    }
  }
  for (auto const& entry : m_ExpandedErrFileIndex) {
    for (GroupIter const& g : entry.second) {
      m_AllGroups.push_back(g);
      current = &g;
      forSourceFiles(*representative(g), recordSource);
    }
  }
  forEachIndex([](auto& index, bool) { trimIndex(index); });
}

void M_DiagnosticCollectionData::removeErrFileDiagnostics(U_Filename const& file) {
  clear_indices();
  auto numbered = m_FileNumbers.find(file);
  if (numbered == m_FileNumbers.end()) {
    m_ErrFileIndex.erase(file);
    m_ExpandedErrFileIndex.erase(file);
    m_LastErrFile = m_ErrFileIndex.end();
    return;
  }
  std::uint32_t const id = numbered->second;

  // Remove the file's members from every group. A group that loses its first member but survives moves to the
  // list of the file that contributed its new first member.
  struct Transfer {
    std::uint64_t tag;  // of the new first member
    GroupIter group;
  };
  std::vector<Transfer> transfers;
  removeMembersIf([id](U_BPtr<M_Diagnostic> const&, std::uint64_t tag) { return tagFile(tag) == id; },
                  [&transfers](GroupIter const& g) {
                    transfers.push_back({g.get()->second.tag(0), g});
                  });
  m_ErrFileIndex.erase(file);
  m_ExpandedErrFileIndex.erase(file);
  m_LastErrFile = m_ErrFileIndex.end();

  // Every per-file list is ordered by the insertion sequence of its groups' first members; merge the moved groups
  // in at the places the new owner's own loading gave them.
  std::sort(transfers.begin(), transfers.end(),
            [](Transfer const& a, Transfer const& b) { return tagSequence(a.tag) < tagSequence(b.tag); });
  std::map<std::pair<bool, std::uint32_t>, M_GroupIterVector> moved;
  for (Transfer const& t : transfers) moved[{tagExpanded(t.tag), tagFile(t.tag)}].push_back(t.group);
  auto bySequence = [](GroupIter const& a, GroupIter const& b) {
    return tagSequence(a.get()->second.tag(0)) < tagSequence(b.get()->second.tag(0));
  };
  for (auto& entry : moved) {
    M_FileIndex& index = entry.first.first ? m_ExpandedErrFileIndex : m_ErrFileIndex;
    M_GroupIterVector& list = index[m_NumberedFiles[entry.first.second]];
    std::size_t const middle = list.size();
    list.insert(list.end(), entry.second.begin(), entry.second.end());
    std::inplace_merge(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(middle), list.end(), bySequence);
  }
}

M_DiagnosticCollectionData* getDiagnosticCollectionData() {
  static M_DiagnosticCollectionData instance;
  return &instance;
}
