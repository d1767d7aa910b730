// R_BasicReader: the buffer window and its refills, the converter hook and the bytes-left estimate.
#include "reader/R_BasicReader.h"

#include <cerrno>
#include <limits>

#include "reader/R_MemoryBuffer.h"
#include "reader/R_ReadingException.h"

namespace {

// Size of the block a stream source is read into; runs at least this long go straight from the source.
constexpr std::size_t kWindowBlock = 64 * 1024;

// Where an empty window points: never into an input, and never null (so copying 0 bytes from it is defined).
char emptyWindow[1];

}  // namespace

R_BasicReader::Converter::~Converter() = default;

R_BasicReader::Window::Window(std::streambuf* source)
    : m_source(source), m_memory(dynamic_cast<R_MemoryBuffer*>(source)) {
  clear();
  if (m_memory != nullptr) refill();
}

R_BasicReader::Window::~Window() = default;

void R_BasicReader::Window::clear() { setg(emptyWindow, emptyWindow, emptyWindow); }

bool R_BasicReader::Window::refill() {
  if (m_source == nullptr) return false;
  if (m_memory != nullptr) {
    // The rest of the block, lent for as long as the buffer lives; the window never writes through it.
    std::size_t const left = m_memory->available();
    if (left == 0) return false;
    char* bytes = const_cast<char*>(m_memory->current());
    setg(bytes, bytes, bytes + left);
    m_memory->consume(left);
    return true;
  }
  if (m_block == nullptr) m_block.reset(new char[kWindowBlock]);
  std::streamsize const got = m_source->sgetn(m_block.get(), static_cast<std::streamsize>(kWindowBlock));
  if (got <= 0) return false;
  setg(m_block.get(), m_block.get(), m_block.get() + got);
  return true;
}

std::size_t R_BasicReader::Window::readBeyond(char* out, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    std::size_t const wanted = n - done;
    if (m_memory == nullptr && m_source != nullptr && wanted >= kWindowBlock) {
      // A long run: copying it through the block would only add a copy.
      std::streamsize const got = m_source->sgetn(out + done, static_cast<std::streamsize>(wanted));
      return done + (got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    if (!refill()) break;
    std::size_t const piece = available() < wanted ? available() : wanted;
    std::memcpy(out + done, gptr(), piece);
    consume(piece);
    done += piece;
  }
  return done;
}

void R_BasicReader::Window::release() {
  clear();
  m_memory = nullptr;
  m_source.reset();
}

R_BasicReader::Window::int_type R_BasicReader::Window::underflow() {
  if (gptr() == egptr() && !refill()) return traits_type::eof();
  return traits_type::to_int_type(*gptr());
}

R_BasicReader::Window::pos_type R_BasicReader::Window::seekoff(off_type off, std::ios_base::seekdir dir,
                                                               std::ios_base::openmode which) {
  pos_type const failed(off_type(-1));
  if (m_source == nullptr || (which & std::ios_base::in) == 0) return failed;
  // The source stands at the end of the window, `ahead` bytes past the input position.
  off_type const ahead = egptr() - gptr();
  if (dir == std::ios_base::cur) {
    if (off == 0) {
      // Where the input stands: asked of the source without moving it.
      pos_type const end = m_source->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
      return end == failed ? failed : pos_type(off_type(end) - ahead);
    }
    if (off < std::numeric_limits<off_type>::min() + ahead) return failed;
    off -= ahead;
  }
  pos_type const target = m_source->pubseekoff(off, dir, std::ios_base::in);
  if (target == failed) return failed;  // the source has not moved, so the window still stands
  clear();
  if (m_memory != nullptr) refill();
  return target;
}

R_BasicReader::Window::pos_type R_BasicReader::Window::seekpos(pos_type pos, std::ios_base::openmode which) {
  return seekoff(off_type(pos), std::ios_base::beg, which);
}

R_BasicReader::R_BasicReader(std::streambuf* buffer)
    : std::istream(nullptr), m_window(buffer), m_converter(nullptr), m_end(-2) {
  // Attached only now that the window exists; attaching clears the state the null buffer set.
  rdbuf(&m_window);
}

R_BasicReader::~R_BasicReader() { rdbuf(nullptr); }

void R_BasicReader::readSlow(void* dest, unsigned long n) {
  if (rdbuf() == nullptr || fail()) {
    setstate(std::ios_base::failbit);
    throw R_ReadingReadException(0);
  }
  char* out = static_cast<char*>(dest);
  std::size_t const inWindow = m_window.available();
  std::memcpy(out, m_window.current(), inWindow);
  m_window.consume(inWindow);
  // errno is set afterwards only when the source's read failed; a source that simply ends leaves it 0.
  errno = 0;
  if (m_window.readBeyond(out + inWindow, n - inWindow) != n - inWindow) {
    int const error = errno;
    setstate(std::ios_base::eofbit | std::ios_base::failbit);
    throw R_ReadingReadException(error);
  }
}

void R_BasicReader::keepFailedEmpty() {
  if (fail()) m_window.consumeAll();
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
  m_window.release();
}

void R_BasicReader::setConverter(Converter* c) {
  if (c == m_converter.get()) return;
  m_converter.reset(c);
}

bool R_BasicReader::mayHoldSlow(unsigned long long n) {
  // Here n > available(), so n > 0.
  if (rdbuf() == nullptr || fail() || m_window.holdsWholeInput()) return false;
  long long left = bytesLeft();
  return left < 0 || static_cast<unsigned long long>(left) >= n;
}

long long R_BasicReader::bytesLeft() {
  std::streambuf* buffer = rdbuf();
  if (buffer == nullptr) return 0;
  if (m_window.holdsWholeInput()) return static_cast<long long>(m_window.available());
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
