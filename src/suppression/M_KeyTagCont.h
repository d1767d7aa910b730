// Tag containers of the suppression model's tag registry: M_KeyTagCont<K, Compare> maps a key (ordered by Compare)
// to the ordered set of texts (tags or selector keys, byte-wise order) filed under it, and the named instances for
// message numbers, locations, location ranges and files. Filing the same text twice under one key keeps it once.
#ifndef VELK_SUPPRESSION_M_KEYTAGCONT_H
#define VELK_SUPPRESSION_M_KEYTAGCONT_H

#include <functional>
#include <map>
#include <set>
#include <utility>

#include "location/U_Location.h"
#include "text/QL_Filename.h"
#include "util/U_String.h"

template <class K, class Compare>
class M_KeyTagCont {
 public:
  typedef std::set<U_String> Tags;
  typedef std::map<K, Tags, Compare> Map;

  M_KeyTagCont() {}
  virtual ~M_KeyTagCont() {}

  // Files `tag` under `key`, creating the key's entry when needed. Returns the tag's position in the key's set and
  // whether it was new there.
  std::pair<typename Tags::iterator, bool> insert(U_String const& tag, K const& key) { return m_Map[key].insert(tag); }

  Map& map() { return m_Map; }
  Map const& map() const { return m_Map; }

 private:
  Map m_Map;
};

class M_MessageTagCont : public M_KeyTagCont<int, std::less<int>> {
 public:
  M_MessageTagCont() {}
  ~M_MessageTagCont() override {}
};

class M_LocationTagCont : public M_KeyTagCont<U_Location, M_IsLocationLess> {
 public:
  M_LocationTagCont() {}
  ~M_LocationTagCont() override {}
};

class M_LocationRangeTagCont : public M_KeyTagCont<std::pair<U_Location, U_Location>, M_IsLocationRangeLess> {
 public:
  M_LocationRangeTagCont() {}
  ~M_LocationRangeTagCont() override {}
};

class M_FilenameTagCont : public M_KeyTagCont<QL_Filename, std::less<QL_Filename>> {
 public:
  M_FilenameTagCont() {}
  ~M_FilenameTagCont() override {}
};

#endif  // VELK_SUPPRESSION_M_KEYTAGCONT_H
