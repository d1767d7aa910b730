// The reader caches.
#include "reader/R_ReaderData.h"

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
