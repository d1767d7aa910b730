// R_BasicWriter, R_Writer and the writer-side index caches.
#include "reader/R_Writer.h"

R_BasicWriter::R_BasicWriter(std::streambuf* buffer) : std::ostream(buffer), m_streamBuffer(buffer) {}

R_BasicWriter::~R_BasicWriter() { close(); }

bool R_BasicWriter::write(void const* src, unsigned long n) {
  std::streambuf* buffer = rdbuf();
  // A stream that failed before refuses every later write, so a record cannot be finished after a
  // lost byte.
  if (buffer == nullptr || fail()) {
    setstate(std::ios_base::badbit);
    return false;
  }
  if (n == 0) return true;
  // Straight into the buffer, as the reader does: records are written a few bytes at a time.
  std::streamsize wanted = static_cast<std::streamsize>(n);
  // sputn bypasses formatted output and goes straight to the buffer. A short count means the
  // buffer refused bytes, and badbit records that.
  if (buffer->sputn(static_cast<char const*>(src), wanted) != wanted) {
    setstate(std::ios_base::badbit);
    return false;
  }
  return true;
}

bool R_BasicWriter::flush() {
  if (rdbuf() == nullptr) return false;
  // std::ostream::flush syncs the buffer and sets badbit when the sync fails, which fail() then
  // reports.
  std::ostream::flush();
  return !fail();
}

bool R_BasicWriter::close() {
  if (m_streamBuffer == nullptr) return false;
  bool flushed = flush();
  // Detaching before the delete keeps the stream from touching freed memory. With m_streamBuffer
  // null, a second close returns false at once.
  rdbuf(nullptr);
  delete m_streamBuffer;
  m_streamBuffer = nullptr;
  return flushed;
}

void R_WriterData::resetData() {
  m_identifiers.clear();
  m_filenames.clear();
  m_locations.clear();
  m_nextLocation = 1;
  m_locationWritten = false;
}

std::pair<int, bool> R_WriterData::identifierIndex(U_Identifier const& identifier) {
  // emplace inserts only a new handle, taking the current size as its index. Indices therefore run
  // 0, 1, 2 in first-write order, and a repeat returns its stored index with false.
  auto inserted = m_identifiers.emplace(identifier.getHandle(), static_cast<int>(m_identifiers.size()));
  return {inserted.first->second, inserted.second};
}

std::pair<int, bool> R_WriterData::filenameIndex(U_Filename const& filename) {
  auto key = std::make_pair(filename.getAbsPath().getHandle(), filename.getGivenPath().getHandle());
  auto inserted = m_filenames.emplace(key, static_cast<int>(m_filenames.size()));
  return {inserted.first->second, inserted.second};
}

std::pair<int, bool> R_WriterData::locationIndex(U_Location const& location) {
  LocationKey key(location.getData().getHandle(), location.getLine(), location.getColumn());
  auto found = m_locations.find(key);
  if (found != m_locations.end()) return {found->second.first, false};
  // Numbering starts at 1 (resetData restores 1), which leaves slot 0 undefined for the empty
  // location.
  int index = m_nextLocation++;
  m_locations.emplace(key, std::make_pair(index, location));
  return {index, true};
}

R_Writer::R_Writer(std::streambuf* buffer) : R_BasicWriter(buffer) {}
