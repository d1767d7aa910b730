// R_BasicReader: reads from memory or through another stream buffer, the converter hook and the bytes-left
// estimate.
#include "reader/R_BasicReader.h"

#include <cerrno>
#include <utility>

#include "reader/R_ReadingException.h"

R_BasicReader::Converter::~Converter() = default;

R_BasicReader::R_BasicReader(std::streambuf* buffer)
    : std::istream(nullptr), m_memory(), m_source(), m_converter(nullptr), m_end(-2) {
  if (auto* memory = dynamic_cast<R_MemoryBuffer*>(buffer)) {
    m_memory = std::move(*memory);
    delete memory;
    // Attached only now that the input is in place; attaching clears the state the null buffer set.
    rdbuf(&m_memory);
    return;
  }
  m_source.reset(buffer);
  rdbuf(buffer);
}

R_BasicReader::~R_BasicReader() { rdbuf(nullptr); }

void R_BasicReader::readSlow(void* dest, unsigned long n) {
  if (rdbuf() == nullptr || fail()) {
    setstate(std::ios_base::failbit);
    throw R_ReadingReadException(0);
  }
  char* out = static_cast<char*>(dest);
  std::size_t const inMemory = m_memory.available();
  std::memcpy(out, m_memory.current(), inMemory);
  m_memory.consume(inMemory);
  std::streamsize const rest = static_cast<std::streamsize>(n - inMemory);
  // errno is set afterwards only when the source's read failed; input that simply ends leaves it 0.
  errno = 0;
  if (m_source == nullptr || m_source->sgetn(out + inMemory, rest) != rest) {
    int const error = errno;
    setstate(std::ios_base::eofbit | std::ios_base::failbit);
    throw R_ReadingReadException(error);
  }
}

void R_BasicReader::keepFailedEmpty() {
  if (fail()) m_memory.consume(m_memory.available());
}

bool R_BasicReader::eofSlow() {
  if (std::istream::eof()) return true;
  bool const atEnd = peek() == traits_type::eof();
  keepFailedEmpty();
  return atEnd;
}

std::streampos R_BasicReader::getPos() {
  std::streampos const pos = tellg();
  keepFailedEmpty();
  return pos;
}

bool R_BasicReader::setPos(std::streampos pos) {
  seekg(pos);
  keepFailedEmpty();
  return !fail();
}

void R_BasicReader::close() {
  rdbuf(nullptr);
  m_memory.release();
  m_source.reset();
}

void R_BasicReader::setConverter(Converter* c) {
  if (c == m_converter.get()) return;
  m_converter.reset(c);
}

bool R_BasicReader::mayHoldSlow(unsigned long long n) {
  // Here n > the bytes in memory, so n > 0; input held in memory has nothing beyond them.
  if (rdbuf() == nullptr || fail() || m_source == nullptr) return false;
  long long left = bytesLeft();
  return left < 0 || static_cast<unsigned long long>(left) >= n;
}

long long R_BasicReader::bytesLeft() {
  if (rdbuf() == nullptr) return 0;
  if (m_source == nullptr) return static_cast<long long>(m_memory.available());
  std::streambuf* buffer = m_source.get();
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
