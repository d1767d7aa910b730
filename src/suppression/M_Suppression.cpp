// The suppression model: matching through the collection, and the tag registry; see M_Suppression.h.
#include "suppression/M_Suppression.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include "options/C_MainSourceFiles.h"

namespace {

// The tags of T's entry k for each key k of `keys` that T has, in key order, concatenated.
std::vector<U_String> mapKeysToTags(std::set<U_String> const& keys, M_Suppression::StringTagCont const& tags) {
  // Tags are appended key by key, so a tag filed under two keys appears twice.
  std::vector<U_String> result;
  for (U_String const& key : keys) {
    auto entry = tags.map().find(key);
    if (entry != tags.map().end()) result.insert(result.end(), entry->second.begin(), entry->second.end());
  }
  return result;
}

// The quiet-file test for a record location; a location without a file is in no quiet file.
bool inQuietFile(U_Location const& location) { return location.hasData() && C_isSuppressedFile(location); }

}  // namespace

void M_Suppression::populateOne(U_BPtr<M_SuppressionRecord> const& record, bool includeBaseline) {
  if (!record.isSet()) return;
  // A record is dropped when either its tag location or its start location lies in a quiet file.
  if (inQuietFile(record->getTagLocation()) || inQuietFile(record->getStartLocation())) return;
  unsigned int const kind = record->getKind();
  // Comment records are always added, baseline records only with includeBaseline, and any other
  // kind never.
  if (kind == M_SUPPRESSION_COMMENT || (includeBaseline && kind == M_SUPPRESSION_BASELINE)) {
    addSuppressionRecord(record);
  }
}

void M_Suppression::clear() {
  m_msgSupTags.map().clear();
  m_entitySupTags.map().clear();
  m_messageTagCont.map().clear();
  m_locationTagCont.map().clear();
  m_locationRangeTagCont.map().clear();
  m_filenameTagCont.map().clear();
  // Every registry map and the tag set are emptied, and the collection is reset, so no earlier tag
  // or record matches afterwards.
  m_allTags.clear();
  m_collection.reset();
}

bool M_Suppression::isSuppressed(U_BPtr<M_Diagnostic> const& diagnostic) const {
  return m_collection.isSuppressed(diagnostic);
}

bool M_Suppression::isSuppressedByComment(U_BPtr<M_Diagnostic> const& diagnostic) const {
  return m_collection.isSuppressedByComment(diagnostic);
}

bool M_Suppression::isSuppressedByBaseline(U_BPtr<M_Diagnostic> const& diagnostic) const {
  return m_collection.isSuppressedByBaseline(diagnostic);
}

M_SuppressionRecordSet M_Suppression::getSuppressionRecordsForDiagnostic(U_BPtr<M_Diagnostic> const& diagnostic,
                                                                         bool includeBaseline) const {
  return m_collection.suppressedBy(diagnostic, includeBaseline);
}

std::pair<M_Suppression::TagSet::iterator, bool> M_Suppression::insert(U_String const& tag, U_String const& messageKey,
                                                                       U_String const& entityKey) {
  // The tag is filed under both its message key and its entity key. Only the result for m_allTags
  // is returned, so "new" means new to the model as a whole.
  m_msgSupTags.insert(tag, messageKey);
  m_entitySupTags.insert(tag, entityKey);
  return m_allTags.insert(tag);
}

std::pair<M_Suppression::TagSet::iterator, bool> M_Suppression::insertMessage(U_String const& messageKey, int message) {
  // Here the key is the number and the stored text is the message key. Lookup goes number →
  // message keys → tags through m_msgSupTags.
  return m_messageTagCont.insert(messageKey, message);
}

std::pair<M_Suppression::TagSet::iterator, bool> M_Suppression::insertLocation(U_String const& entityKey,
                                                                               U_Location const& location) {
  return m_locationTagCont.insert(entityKey, location);
}

std::pair<M_Suppression::TagSet::iterator, bool> M_Suppression::insertFilename(U_String const& entityKey,
                                                                               QL_Filename const& file) {
  return m_filenameTagCont.insert(entityKey, file);
}

std::pair<M_Suppression::TagSet::iterator, bool> M_Suppression::insertRange(
    U_String const& entityKey, std::pair<U_Location, U_Location> const& range) {
  return m_locationRangeTagCont.insert(entityKey, range);
}

std::vector<U_String> M_Suppression::messageSuppressionTags(int message) const {
  auto entry = m_messageTagCont.map().find(message);
  if (entry == m_messageTagCont.map().end()) return std::vector<U_String>();
  return mapKeysToTags(entry->second, m_msgSupTags);
}

std::vector<U_String> M_Suppression::locationSuppressionTags(U_Location const& location) const {
  auto entry = m_locationTagCont.map().find(location);
  if (entry == m_locationTagCont.map().end()) return std::vector<U_String>();
  return mapKeysToTags(entry->second, m_entitySupTags);
}

std::vector<U_String> M_Suppression::filenameSuppressionTags(QL_Filename const& file) const {
  auto entry = m_filenameTagCont.map().find(file);
  if (entry == m_filenameTagCont.map().end()) return std::vector<U_String>();
  return mapKeysToTags(entry->second, m_entitySupTags);
}

std::vector<U_String> M_Suppression::locationRangeSuppressionTags(U_Location const& location) const {
  std::vector<U_String> result;
  // A location without data has no file to search.
  if (!location.hasData()) return result;
  auto const& ranges = m_locationRangeTagCont.map();
  U_Filename const& file = location.getFilename();
  auto first = ranges.lower_bound(std::make_pair(U_Location(file, 0, 0), location));
  auto last = ranges.end();
  // At INT_MAX, adding 1 to the line would overflow, so the else branch walks to the end of the
  // file's ranges instead.
  if (location.getLine() < INT_MAX) {
    U_Location const next(file, location.getLine() + 1, 0);
    last = ranges.upper_bound(std::make_pair(next, next));
  } else {
    // No line follows: the bound lies beyond every position of the file, i.e. at the first range starting in a
    // later file.
    last = first;
    while (last != ranges.end() && last->first.first.getFilename() == file) ++last;
  }
  for (auto it = first; it != last; ++it) {
    std::vector<U_String> tags = mapKeysToTags(it->second, m_entitySupTags);
    result.insert(result.end(), tags.begin(), tags.end());
  }
  // Several ranges can carry the same tag. Sorting and unique leave each tag once, in byte order.
  std::sort(result.begin(), result.end());
  result.erase(std::unique(result.begin(), result.end()), result.end());
  return result;
}

std::vector<U_String> M_Suppression::commonTags(std::vector<U_String> a, std::vector<U_String> b) const {
  std::vector<U_String> result;
  // An empty list has nothing in common with the other, so sorting is skipped.
  if (a.empty() || b.empty()) return result;
  // The tag lists are concatenations over several keys, neither sorted nor free of repeats; std::set_intersection
  // needs both sorted, or it skips tags that are in both.
  for (std::vector<U_String>* list : {&a, &b}) {
    std::sort(list->begin(), list->end());
    list->erase(std::unique(list->begin(), list->end()), list->end());
  }
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(result));
  return result;
}

std::vector<U_String> M_Suppression::suppressionTags(U_BPtr<M_Diagnostic> diagnostic) const {
  std::vector<U_String> result;
  // An unset diagnostic and a hard error both get no tags.
  if (!diagnostic.isSet() || diagnostic->hardError) return result;
  U_Location const& location = diagnostic->location;
  // The message tags are computed once and intersected with each place list in turn.
  std::vector<U_String> const messageTags = messageSuppressionTags(diagnostic->msgId);
  for (std::vector<U_String> const& placeTags :
       {locationSuppressionTags(location), locationRangeSuppressionTags(location),
        filenameSuppressionTags(QL_Filename(location.getFilename()))}) {
    // Results are appended per place: location, then range, then file. With message tags {a,b},
    // location tags {a} and file tags {a,b}, the result is a, a, b.
    std::vector<U_String> common = commonTags(messageTags, placeTags);
    result.insert(result.end(), common.begin(), common.end());
  }
  return result;
}
