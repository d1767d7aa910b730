// M_DiagnosticCollectionData: the diagnostics of one or more error files, folded into groups of equal diagnostics
// and indexed for queries.
//
// Loading (addDiagnostic) fills the container and two per-analysed-file lists: the groups a file's top-level
// diagnostics created and the groups its expanded sub-diagnostics created. The query indices (the derived
// indices) are rebuilt in one pass by aggregate() or update_indices(); removing a file, clear_indices(), clear()
// and setIsSrcTU() leave them empty until the next aggregation.
//
// Removing an analysed file removes every member it contributed, from all of its loads. A group that survives
// because another file reported the same diagnostic is recorded under the file that reported its new first
// member, at the place that file's own loading would have given it; the indices after any sequence of loads,
// removals and aggregations equal those of a fresh collection loaded with the loads still present, in order.
#ifndef VELK_COLLECTION_M_DIAGNOSTICCOLLECTIONDATA_H
#define VELK_COLLECTION_M_DIAGNOSTICCOLLECTIONDATA_H

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "collection/M_DiagnosticContainer.h"
#include "collection/M_DiagnosticIndex.h"
#include "message/M_Diagnostic.h"
#include "util/U_BPtr.h"
#include "util/U_Filename.h"
#include "util/U_String.h"

// The messages whose sub-diagnostics a results client expands (setExpandMessages), by the analysers' message
// numbers: messages that carry the places they describe as a list of sub-diagnostics, each of which is then filed
// where it occurs as well. In the order the results facade lists them.
constexpr int M_expandedMessageNumbers[] = {1500, 1501, 1507, 1506, 1508, 1509, 1510, 1512, 1513, 1516, 1517, 1520,
                                            1525, 1526, 1527, 1528, 1529, 1530, 1710, 1711, 1720, 1721, 1750};

class M_DiagnosticCollectionData : public M_DiagnosticContainer {
 public:
  M_DiagnosticCollectionData();
  // Copies the container and every member, then re-points every index entry (the per-file lists and the derived
  // indices) at the copy's own groups: the copy is independent of the source, can be queried and aggregated as it
  // is, and stays valid when the source changes or is destroyed. The groups' members are shared handles, not deep
  // copies of the diagnostics.
  M_DiagnosticCollectionData(M_DiagnosticCollectionData const& other);
  ~M_DiagnosticCollectionData() override;
  M_DiagnosticCollectionData& operator=(M_DiagnosticCollectionData const&) = delete;

  void setReserve(int reserve) { m_Reserve = reserve; }
  int getReserve() const { return m_Reserve; }
  // Empties the derived indices, then sets the flag.
  void setIsSrcTU(bool isSrcTU);
  bool getIsSrcTU() const { return m_IsSrcTU; }

  void setExpandMessages(std::set<int> const& messages);
  void setExpandMessages(std::vector<int> const& messages);
  std::set<int> const& getExpandMessages() const { return m_ExpandMessages; }
  // Whether d's message number is one whose sub-diagnostics are expanded.
  bool isExpandedMessage(U_BPtr<M_Diagnostic> const& d) const;
  // One copy of d per sub-diagnostic of d's first message-list parameter, each at that sub-diagnostic's location
  // (keeping d's archive id); empty when d's message is not expanded or has no such parameter.
  M_DiagnosticMsgList expandMessage(U_BPtr<M_Diagnostic> const& d) const;

  // Inserts d (contributed by the analysed file `file`) and its expanded sub-diagnostics. The text argument is
  // not used. Returns the container's insert result for d.
  std::pair<GroupIter, bool> addDiagnostic(U_String const& unused, U_Filename const& file,
                                           U_BPtr<M_Diagnostic> const& d);

  // Rebuild the derived indices; update_indices() also fills the level and group indices.
  void aggregate() { rebuild(false); }
  void update_indices() { rebuild(true); }

  // Empties the derived indices only.
  void clear_indices();
  // Removes all groups and per-file lists, empties the derived indices and resets the reserve.
  void clear();
  // Removes every diagnostic that `file` contributed; the derived indices stay empty until the next aggregation.
  void removeErrFileDiagnostics(U_Filename const& file);

  // The indices, read by the index facades and by tests.
  M_GroupIterVector const& allGroups() const { return m_AllGroups; }
  M_FileIndex const& errFileIndex() const { return m_ErrFileIndex; }
  M_FileIndex const& expandedErrFileIndex() const { return m_ExpandedErrFileIndex; }
  M_FileIndex const& sourceFileIndex() const { return m_SourceFileIndex; }
  M_FileIndex const& cmaFileIndex() const { return m_CmaFileIndex; }
  M_FileIndex const& syntaxFileIndex() const { return m_SyntaxFileIndex; }
  M_IntIndex const& messageIndex() const { return m_MessageIndex; }
  M_IntIndex const& levelIndex() const { return m_LevelIndex; }
  M_StringIndex const& groupIndex() const { return m_GroupIndex; }

 private:
  void rebuild(bool withLevelsAndGroups);
  // Records g under key. With `last`, the entry recorded to last time (end() for none) is tried first and then
  // updated: a load's groups mostly come in runs under the same key.
  template <class Index, class Key>
  void record(Index& index, Key const& key, GroupIter const& g, bool reserve, typename Index::iterator* last = nullptr);
  void applySyntaxRule(GroupIter const& g);
  bool isCrossModuleAnalysisFile(U_Filename const& f) const;
  // Calls fn(index, derived) on each group-iterator index of the collection, the one list of them that copying,
  // clearing and trimming follow. derived is false for the two indices loads fill (error file, expanded error file)
  // and true for those a rebuild makes from them (and clear_indices() empties).
  template <class Fn>
  void forEachIndex(Fn&& fn) {
    fn(m_ErrFileIndex, false);
    fn(m_ExpandedErrFileIndex, false);
    fn(m_SourceFileIndex, true);
    fn(m_CmaFileIndex, true);
    fn(m_SyntaxFileIndex, true);
    fn(m_MessageIndex, true);
    fn(m_LevelIndex, true);
    fn(m_GroupIndex, true);
  }

  // Member tags (63 bits, as the container keeps them): the contributing file's number (bits 40 to 62), then the
  // insertion sequence (39 bits), then whether the member is an expanded sub-diagnostic (lowest bit).
  std::uint64_t makeTag(U_Filename const& file, bool expanded);
  static std::uint32_t tagFile(std::uint64_t tag) { return static_cast<std::uint32_t>(tag >> 40); }
  static bool tagExpanded(std::uint64_t tag) { return (tag & 1u) != 0; }
  static std::uint64_t tagSequence(std::uint64_t tag) { return (tag >> 1) & ((std::uint64_t(1) << 39) - 1); }

  M_GroupIterVector m_AllGroups;
  M_FileIndex m_ErrFileIndex;
  M_FileIndex m_ExpandedErrFileIndex;
  M_FileIndex m_SourceFileIndex;
  M_FileIndex m_CmaFileIndex;
  M_FileIndex m_SyntaxFileIndex;
  M_IntIndex m_MessageIndex;
  M_IntIndex m_LevelIndex;
  M_StringIndex m_GroupIndex;
  std::set<int> m_ExpandMessages;
  bool m_IsSrcTU;
  std::int32_t m_Reserve;

  // Numbering of contributing files for member tags, and the next insertion sequence.
  std::map<U_Filename, std::uint32_t> m_FileNumbers;
  std::vector<U_Filename> m_NumberedFiles;
  std::uint32_t m_LastNumbered;  // the number makeTag gave last (m_NumberedFiles' size when none)
  std::uint64_t m_NextSequence;
  // The entry of m_ErrFileIndex that addDiagnostic recorded to last (end() for none).
  M_FileIndex::iterator m_LastErrFile;
};

// The process-wide collection: created on first call, destroyed at process exit, never replaced.
M_DiagnosticCollectionData* getDiagnosticCollectionData();

#endif
