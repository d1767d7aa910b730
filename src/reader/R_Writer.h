// R_BasicWriter and R_Writer: the output side of the binary record files, mirroring R_BasicReader and R_Reader.
// R_BasicWriter is an output byte stream over a stream buffer that it owns; R_Writer adds the writer-side caches
// (R_WriterData) that number identifiers, file names and locations per session in first-write order, so that the
// R_write... primitives (reader/R_Write.h) emit exactly the back-references R_Reader resolves.
//
// Contract: write() hands every byte to the buffer or reports failure; the caches must be cleared (resetData)
// whenever the file gets a session-start record, exactly as the reader clears its own.
#ifndef VELK_READER_R_WRITER_H
#define VELK_READER_R_WRITER_H

#include <map>
#include <ostream>
#include <streambuf>
#include <tuple>
#include <utility>

#include "location/U_Location.h"
#include "util/U_Filename.h"
#include "util/U_Identifier.h"

class R_BasicWriter : public std::ostream {
 public:
  // Writes to buffer and takes ownership of it.
  explicit R_BasicWriter(std::streambuf* buffer);
  // Flushes (ignoring failure) and deletes the buffer.
  ~R_BasicWriter() override;

  R_BasicWriter(R_BasicWriter const&) = delete;
  R_BasicWriter& operator=(R_BasicWriter const&) = delete;

  // Hands n bytes to the buffer; false when it took fewer (the stream then stays failed).
  bool write(void const* src, unsigned long n);
  // Pushes buffered bytes to their destination; false when that failed or the stream had failed before.
  bool flush();
  // Flushes, detaches from the buffer and deletes it; returns the result of the flush. Repeatable.
  bool close();

 private:
  std::streambuf* m_streamBuffer;
};

// The indices a writer has handed out in the current session.
class R_WriterData {
 public:
  // Forgets every index; the next session numbers from the start again.
  void resetData();

  // The index of identifier, and whether this is its first write in the session (then it receives the next
  // free index, counting from 0).
  std::pair<int, bool> identifierIndex(U_Identifier const& identifier);
  // The same for a file name; names differing in either path are different.
  std::pair<int, bool> filenameIndex(U_Filename const& filename);
  // The same for a location (same location data, line and column). Locations are numbered from 1: slot 0 is never
  // defined, so a reference to it reads back as the empty location once any location of the session has been
  // written. REQUIRES: location has location data.
  std::pair<int, bool> locationIndex(U_Location const& location);
  // Records that the body of a new location has been written completely (the reader has then stored it, and its
  // table reaches beyond slot 0).
  void locationWritten() { m_locationWritten = true; }
  // The index to write for a location without data, or -1 while no location of the session has been written
  // completely (the reader would have no empty slot to resolve it to).
  int emptyLocationIndex() const { return m_locationWritten ? 0 : -1; }

 private:
  typedef std::tuple<void const*, int, int> LocationKey;
  std::map<void const*, int> m_identifiers;
  std::map<std::pair<void const*, void const*>, int> m_filenames;
  // The location is kept with its index so that its data object, whose address is part of the key, stays alive.
  std::map<LocationKey, std::pair<int, U_Location>> m_locations;
  int m_nextLocation = 1;
  bool m_locationWritten = false;
};

class R_Writer : public R_BasicWriter {
 public:
  // Writes to buffer (owned) with empty caches.
  explicit R_Writer(std::streambuf* buffer);

  // Clears the caches; call when writing a session start.
  void resetData() { m_data.resetData(); }
  R_WriterData& data() { return m_data; }

 private:
  R_WriterData m_data;
};

#endif
