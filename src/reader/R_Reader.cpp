// R_Reader and its cache set.
#include "reader/R_Reader.h"

#include "reader/R_ReaderData.h"

U_XPtr<R_ReaderData> R_createReaderData() { return U_XPtr<R_ReaderData>(new R_ReaderUtilData); }

// Each reader gets its own empty cache set, so one reader's back-reference indices never resolve
// against another's.
R_Reader::R_Reader(std::streambuf* buffer) : R_BasicReader(buffer), m_readerData(R_createReaderData()) {}

R_Reader::~R_Reader() = default;

void R_Reader::resetData() { R_getReaderUtilData(*this).resetData(); }

R_ReaderUtilData& R_getReaderUtilData(R_Reader const& reader) {
  // The static cast holds because the constructor always fills m_readerData through
  // R_createReaderData, which makes an R_ReaderUtilData.
  return *static_cast<R_ReaderUtilData*>(reader.m_readerData.pointer());
}
