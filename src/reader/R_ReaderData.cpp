// The reader caches.
#include "reader/R_ReaderData.h"

R_ReaderDataInterface::~R_ReaderDataInterface() = default;

void R_ReaderLocData::clear() { m_locations.clear(); }

R_ReaderData::~R_ReaderData() = default;

void R_ReaderUtilData::resetData() {
  identifiers.clear();
  filenames.clear();
  locations.clear();
  plainFile = U_Filename();
  plainData = U_BPtr<U_LocationData>();
}
