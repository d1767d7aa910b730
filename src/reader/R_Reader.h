// R_Reader: an R_BasicReader that also owns the back-reference caches (R_ReaderUtilData) that the record
// primitives for identifiers, file names and locations need. The caches start empty and are cleared by
// resetData(), which the error-file reader calls at every session start.
#ifndef VELK_READER_R_READER_H
#define VELK_READER_R_READER_H

#include <streambuf>

#include "reader/R_BasicReader.h"
#include "util/U_BPtr.h"

class R_Reader;
class R_ReaderData;
class R_ReaderUtilData;

// The cache set of reader, by reference (defined with the caches in reader/R_ReaderData.h).
R_ReaderUtilData& R_getReaderUtilData(R_Reader const& reader);

class R_Reader : public R_BasicReader {
 public:
  // Reads from buffer (owned) with a new, empty cache set.
  explicit R_Reader(std::streambuf* buffer);
  ~R_Reader() override;

  // Clears all three caches.
  void resetData();

 private:
  friend R_ReaderUtilData& R_getReaderUtilData(R_Reader const& reader);
  U_XPtr<R_ReaderData> m_readerData;
};

// A new, empty cache set.
U_XPtr<R_ReaderData> R_createReaderData();

#endif
