// The reader caches.
#include "reader/R_ReaderData.h"

R_ReaderDataInterface::~R_ReaderDataInterface() = default;

bool R_ReaderLocData::hasObject(int index) const {
  return index >= 0 && static_cast<unsigned long>(index) < m_locations.size();
}

void R_ReaderLocData::clear() { m_locations.clear(); }

void R_ReaderLocData::addObject(int index, U_Location const& loc) {
  unsigned long slot = static_cast<unsigned long>(index);
  if (slot >= m_locations.size()) m_locations.resize(slot + 1);
  m_locations[slot] = loc;
}

R_ReaderData::~R_ReaderData() = default;

void R_ReaderUtilData::resetData() {
  identifiers.clear();
  filenames.clear();
  locations.clear();
  plainFile = U_Filename();
  plainData = U_BPtr<U_LocationData>();
}
