// The reader caches.
#include "reader/R_ReaderData.h"

#include <algorithm>

#include "location/U_LocationData.h"

R_ReaderDataInterface::~R_ReaderDataInterface() = default;

void R_ReaderLocData::clear() { m_locations.clear(); }

R_ReaderData::~R_ReaderData() = default;

void R_ReaderUtilData::resetData() {
  identifiers.clear();
  filenames.clear();
  locations.clear();
  plainFile = U_Filename();
  plainData = U_BPtr<U_LocationData>();
  m_Included = std::array<IncludedData, kIncludedData>();
  m_NextIncluded = 0;
  // Cleared in time proportional to what the session claimed: a table much larger than that is given back, so
  // that many small sessions after a large one do not each sweep the large table.
  if (m_ClaimedCount != 0) {
    if (m_Claimed.size() > 8 * m_ClaimedCount + 256)
      std::vector<std::uint32_t>().swap(m_Claimed);
    else
      std::fill(m_Claimed.begin(), m_Claimed.end(), 0u);
    m_ClaimedCount = 0;
  }
}

void R_ReaderUtilData::growClaimed() {
  std::vector<std::uint32_t> old;
  old.swap(m_Claimed);
  m_Claimed.assign(old.empty() ? 256 : 2 * old.size(), 0u);
  std::size_t const mask = m_Claimed.size() - 1;
  for (std::uint32_t f : old) {
    if (f == 0) continue;
    std::size_t i = f & mask;
    while (m_Claimed[i] != 0) i = (i + 1) & mask;
    m_Claimed[i] = f;
  }
}

U_BPtr<U_LocationData> R_ReaderUtilData::includedData(U_Filename const& file, U_Location const& incl) {
  for (IncludedData const& e : m_Included) {
    // The same include location: the same data object, line, column and archive id.
    if (e.data.isSet() && e.incl.isSameMemory(incl) && e.incl.getArchiveId() == incl.getArchiveId() &&
        e.file.getAbsPath() == file.getAbsPath() && e.file.getGivenPath() == file.getGivenPath())
      return e.data;
  }
  IncludedData& slot = m_Included[m_NextIncluded];
  m_NextIncluded = (m_NextIncluded + 1) % kIncludedData;
  slot.file = file;
  slot.incl = incl;
  slot.data = U_getLocationDataWithInclLoc(incl, file);
  return slot.data;
}
