// R_BasicReader: exact reads over an owned stream buffer, the converter hook and the bytes-left estimate.
#include "reader/R_BasicReader.h"

#include <cerrno>

#include "reader/R_ReadingException.h"

namespace {
// Reads of up to this many bytes take the byte-wise path of R_BasicReader::read.
constexpr unsigned long kSmallRead = 8;
}  // namespace

R_BasicReader::Converter::~Converter() = default;

R_BasicReader::R_BasicReader(std::streambuf* buffer)
    : std::istream(buffer),
      m_streamBuffer(buffer),
      m_memory(dynamic_cast<R_MemoryBuffer*>(buffer)),
      m_converter(nullptr),
      m_end(-2) {}

R_BasicReader::~R_BasicReader() {
  delete m_converter;
  rdbuf(nullptr);
  delete m_streamBuffer;
}

void R_BasicReader::readSlow(void* dest, unsigned long n) {
  if (n == 0) return;
  // Straight from the buffer: the record primitives read a few bytes at a time, and the stream's sentry would cost
  // more than the copy.
  std::streambuf* buffer = rdbuf();
  if (buffer == nullptr || fail()) {
    setstate(std::ios_base::failbit);
    throw R_ReadingReadException(errno);
  }
  if (n <= kSmallRead) {
    // The Bytes and Ints of every record: byte by byte through the buffer's inline fast path, which only calls
    // into the buffer when its get area runs empty.
    char* out = static_cast<char*>(dest);
    for (unsigned long i = 0; i < n; ++i) {
      int_type c = buffer->sbumpc();
      if (traits_type::eq_int_type(c, traits_type::eof())) {
        setstate(std::ios_base::eofbit | std::ios_base::failbit);
        throw R_ReadingReadException(errno);
      }
      out[i] = traits_type::to_char_type(c);
    }
    return;
  }
  std::streamsize wanted = static_cast<std::streamsize>(n);
  if (buffer->sgetn(static_cast<char*>(dest), wanted) != wanted) {
    setstate(std::ios_base::eofbit | std::ios_base::failbit);
    throw R_ReadingReadException(errno);
  }
}

bool R_BasicReader::eofSlow() {
  if (std::istream::eof()) return true;
  return peek() == traits_type::eof();
}

std::streampos R_BasicReader::getPos() { return tellg(); }

bool R_BasicReader::setPos(std::streampos pos) {
  seekg(pos);
  return !fail();
}

void R_BasicReader::close() {
  rdbuf(nullptr);
  delete m_streamBuffer;
  m_streamBuffer = nullptr;
  m_memory = nullptr;
}

void R_BasicReader::setConverter(Converter* c) {
  if (c == m_converter) return;
  delete m_converter;
  m_converter = c;
}

bool R_BasicReader::mayHoldSlow(unsigned long long n) {
  if (n == 0) return true;
  std::streambuf* buffer = rdbuf();
  if (buffer == nullptr || fail()) return false;
  std::streamsize buffered = buffer->in_avail();
  if (buffered > 0 && static_cast<unsigned long long>(buffered) >= n) return true;
  long long left = bytesLeft();
  return left < 0 || static_cast<unsigned long long>(left) >= n;
}

long long R_BasicReader::bytesLeft() {
  std::streambuf* buffer = rdbuf();
  if (buffer == nullptr) return 0;
  std::streamoff here = buffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
  if (here < 0) return -1;
  if (m_end == -2) {
    std::streamoff end = buffer->pubseekoff(0, std::ios_base::end, std::ios_base::in);
    if (end < 0 || buffer->pubseekpos(here, std::ios_base::in) != std::streampos(here)) {
      m_end = -1;
    } else {
      m_end = end;
    }
  }
  if (m_end < 0) return -1;
  return m_end > here ? m_end - here : 0;
}
