// M_Suppression: the suppression model a results client consults. It owns the matching collection
// (M_SuppressionCollection), which answers whether a diagnostic is suppressed by a comment region or a baseline
// position, and a tag registry through which a client attaches named tags to messages and places and asks which
// tags apply to a diagnostic.
//
// Contract:
// - A hard error is never suppressed and has no suppression records or tags.
// - reset() empties the matching collection only; the tag registry stays.
// - The per-key registry queries return the tags of each contributing key in key order, concatenated, duplicates
//   kept (locationRangeSuppressionTags sorts and removes duplicates). commonTags and suppressionTags intersect
//   them as sets, so a tag counts whatever the order of the lists.
// - A record location without location data is in no file, so the quiet-file filter never drops a record for it;
//   a location without location data has no range tags.
#ifndef VELK_SUPPRESSION_M_SUPPRESSION_H
#define VELK_SUPPRESSION_M_SUPPRESSION_H

#include <cstddef>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "location/U_Location.h"
#include "message/M_Diagnostic.h"
#include "suppression/M_KeyTagCont.h"
#include "suppression/M_SuppressionCollection.h"
#include "message/M_SuppressionRecord.h"
#include "text/QL_Filename.h"
#include "util/U_BPtr.h"
#include "util/U_String.h"

class M_Suppression {
 public:
  typedef M_KeyTagCont<U_String, std::less<U_String>> StringTagCont;
  typedef std::set<U_String> TagSet;

  M_Suppression() {}
  M_Suppression(M_Suppression const&) = delete;
  M_Suppression& operator=(M_Suppression const&) = delete;

  // Hands the record to the matching collection (records of kinds other than 1 and 2 are ignored there).
  void addSuppressionRecord(U_BPtr<M_SuppressionRecord> const& record) {
    m_collection.processSuppressionRecord(record);
  }

  // For each record of [begin, end) (U_BPtr<M_SuppressionRecord> values), in order: skips it when its tag location
  // or its start location lies in a file the quiet option suppresses (C_isSuppressedFile); otherwise adds it when
  // its kind is 1, or when includeBaseline is true and its kind is 2.
  template <class Iterator>
  void populate(Iterator begin, Iterator end, bool includeBaseline) {
    for (; begin != end; ++begin) populateOne(*begin, includeBaseline);
  }

  // Empties the matching collection; the tag registry stays.
  void reset() { m_collection.reset(); }
  // Empties everything: the tag registry as well as the matching collection.
  void clear();

  // Number of distinct tags given to insert.
  std::size_t size() const { return m_allTags.size(); }

  // False (or an empty set) for a null handle or a hard error; otherwise the matching collection's answer.
  bool isSuppressed(U_BPtr<M_Diagnostic> const& diagnostic) const;
  bool isSuppressedByComment(U_BPtr<M_Diagnostic> const& diagnostic) const;
  bool isSuppressedByBaseline(U_BPtr<M_Diagnostic> const& diagnostic) const;
  // Both of the answers above at once (one walk up the include chain).
  M_SuppressionCollection::Flags suppressionFlags(U_BPtr<M_Diagnostic> const& diagnostic) const {
    return m_collection.suppressionFlags(diagnostic);
  }
  // The same for a message number at a location (hard errors are the caller's to exclude).
  M_SuppressionCollection::Flags suppressionFlags(int message, U_Location const& location) const {
    return m_collection.suppressionFlags(message, location);
  }
  M_SuppressionRecordSet getSuppressionRecordsForDiagnostic(U_BPtr<M_Diagnostic> const& diagnostic,
                                                            bool includeBaseline) const;

  // Tag registry. insert files `tag` under messageKey in the message-selector tags, under entityKey in the
  // entity-selector tags, and in the set of all tags; it returns the last step's result (position, tag was new).
  std::pair<TagSet::iterator, bool> insert(U_String const& tag, U_String const& messageKey, U_String const& entityKey);
  // Each files the key under the message number, location, file or (start, end) range; returns the key's position
  // in that entry and whether it was new there.
  std::pair<TagSet::iterator, bool> insertMessage(U_String const& messageKey, int message);
  std::pair<TagSet::iterator, bool> insertLocation(U_String const& entityKey, U_Location const& location);
  std::pair<TagSet::iterator, bool> insertFilename(U_String const& entityKey, QL_Filename const& file);
  std::pair<TagSet::iterator, bool> insertRange(U_String const& entityKey,
                                                std::pair<U_Location, U_Location> const& range);

  // The message-selector keys filed under the number, mapped to their tags.
  std::vector<U_String> messageSuppressionTags(int message) const;
  // The entity-selector keys filed under the location (same top-level position), mapped to their tags.
  std::vector<U_String> locationSuppressionTags(U_Location const& location) const;
  // The entity-selector keys filed under the file, mapped to their tags.
  std::vector<U_String> filenameSuppressionTags(QL_Filename const& file) const;
  // The tags of the ranges whose start lies in the location's file at or after (line 0, column 0) and whose
  // (start, end) orders before ((line + 1, 0), (line + 1, 0)), in range order; then sorted and made unique. Empty
  // for a location without location data.
  std::vector<U_String> locationRangeSuppressionTags(U_Location const& location) const;
  // The tags filed for the diagnostic's message that are also filed for its location, for a range on its line,
  // and for its file: commonTags of the message's tags with each of the three, concatenated in that order (a tag
  // filed for two of the places appears twice). Empty for a null handle or a hard error.
  std::vector<U_String> suppressionTags(U_BPtr<M_Diagnostic> diagnostic) const;
  // The tags that are in both a and b, each once, sorted byte-wise; the lists may come in any order and hold
  // repeats. Empty when either is empty.
  std::vector<U_String> commonTags(std::vector<U_String> a, std::vector<U_String> b) const;

  StringTagCont& msgSupTags() { return m_msgSupTags; }
  StringTagCont const& msgSupTags() const { return m_msgSupTags; }
  StringTagCont& entitySupTags() { return m_entitySupTags; }
  StringTagCont const& entitySupTags() const { return m_entitySupTags; }
  M_MessageTagCont& messageTagCont() { return m_messageTagCont; }
  M_MessageTagCont const& messageTagCont() const { return m_messageTagCont; }
  M_LocationTagCont& locationTagCont() { return m_locationTagCont; }
  M_LocationTagCont const& locationTagCont() const { return m_locationTagCont; }
  M_LocationRangeTagCont& locationRangeTagCont() { return m_locationRangeTagCont; }
  M_LocationRangeTagCont const& locationRangeTagCont() const { return m_locationRangeTagCont; }
  M_FilenameTagCont& filenameTagCont() { return m_filenameTagCont; }
  M_FilenameTagCont const& filenameTagCont() const { return m_filenameTagCont; }
  TagSet& allTags() { return m_allTags; }
  TagSet const& allTags() const { return m_allTags; }
  M_SuppressionCollection& collection() { return m_collection; }
  M_SuppressionCollection const& collection() const { return m_collection; }

 private:
  void populateOne(U_BPtr<M_SuppressionRecord> const& record, bool includeBaseline);

  StringTagCont m_msgSupTags;
  StringTagCont m_entitySupTags;
  M_MessageTagCont m_messageTagCont;
  M_LocationTagCont m_locationTagCont;
  M_LocationRangeTagCont m_locationRangeTagCont;
  M_FilenameTagCont m_filenameTagCont;
  TagSet m_allTags;
  M_SuppressionCollection m_collection;
};

#endif  // VELK_SUPPRESSION_M_SUPPRESSION_H
