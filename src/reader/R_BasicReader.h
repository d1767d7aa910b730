// R_BasicReader: an input byte stream over a stream buffer that it owns, with an optional conversion hook applied
// to the strings that R_readString delivers (and to nothing else).
//
// Every read is served from one buffer window, the stream's get area. Over an R_MemoryBuffer (the whole input in
// memory) the window is the rest of the input, lent by the buffer and never refilled; over any other stream buffer
// it is a block of the reader's own, refilled from that buffer as it runs empty. A read that the window holds is a
// bounds check and a copy, inline; everything else takes one out-of-line path that refills the window or fails.
//
// Contract: read() delivers exactly the bytes asked for or throws R_ReadingReadException; once a read has failed
// the stream stays failed and every later read throws too. eof() and setPos() never throw. The reader never
// trusts a length taken from its input: mayHold() tells a caller, before it allocates, whether the rest of the
// input could still deliver a given number of bytes.
#ifndef VELK_READER_R_BASICREADER_H
#define VELK_READER_R_BASICREADER_H

#include <cstddef>
#include <cstring>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>

#include "util/U_String.h"

class R_MemoryBuffer;

class R_BasicReader : public std::istream {
 public:
  // Conversion hook for the strings read by R_readString (for example from a legacy encoding to UTF-8).
  class Converter {
   public:
    virtual ~Converter();
    // The converted form of bytes, as a new string.
    virtual U_String convert(std::string const& bytes) = 0;
  };

  // Reads from buffer and takes ownership of it; no converter is installed.
  explicit R_BasicReader(std::streambuf* buffer);
  // Deletes the converter, then the stream buffer.
  ~R_BasicReader() override;

  R_BasicReader(R_BasicReader const&) = delete;
  R_BasicReader& operator=(R_BasicReader const&) = delete;

  // Reads exactly n bytes into dest. Throws R_ReadingReadException when fewer were available (with 0) or the
  // buffer's read failed (with that errno); the delivered bytes are consumed and the stream stays failed. Reading 0
  // bytes always succeeds.
  void read(void* dest, unsigned long n) {
    if (n <= m_window.available()) {
      std::memcpy(dest, m_window.current(), n);
      m_window.consume(n);
      return;
    }
    readSlow(dest, n);
  }

  // When the input is held in memory and at least n bytes (n > 0) are left: consumes n bytes and returns where
  // they are (valid while the buffer lives). Otherwise (a stream buffer, a failed or closed stream, too few bytes)
  // returns null and consumes nothing; read() then gives the bytes or the failure.
  char const* readInPlace(unsigned long n) {
    char const* bytes = peekInPlace(n);
    if (bytes != nullptr) m_window.consume(n);
    return bytes;
  }
  // readInPlace() without consuming anything.
  char const* peekInPlace(unsigned long n) const {
    if (!m_window.holdsWholeInput() || n == 0 || m_window.available() < n) return nullptr;
    return m_window.current();
  }

  // True when the end-of-file state is already set or no further byte is available; consumes nothing.
  bool eof() {
    // A byte in the window answers without the stream's sentry; everything else (which may refill the window or
    // set the stream's state) takes the general path.
    if (m_window.available() > 0 && good()) return false;
    return eofSlow();
  }

  // The current read position; -1 (and the stream fails) when the stream is not good, as for tellg().
  std::streampos getPos();
  // Seeks to pos (a value from getPos()); true when the stream is neither failed nor bad afterwards.
  bool setPos(std::streampos pos);

  // Detaches the stream from its buffer (every later read throws) and deletes the buffer. Repeatable.
  void close();

  // Installs c as the converter, deleting the previous one unless it is c itself; null removes conversion.
  void setConverter(Converter* c);
  Converter* getConverter() const { return m_converter.get(); }

  // False only when it is certain that the rest of the input holds fewer than n bytes (a failed or closed stream
  // holds none). When the amount left cannot be determined (a buffer that cannot seek) the answer is true, and
  // callers must not allocate more than the bytes actually delivered.
  bool mayHold(unsigned long long n) {
    if (n <= m_window.available()) return true;
    return mayHoldSlow(n);
  }

  // Bytes left from the current position to the end of input, or -1 when that cannot be determined. Over a
  // stream buffer this costs a seek on it; mayHold() answers from the window first.
  long long bytesLeft();

 private:
  // The stream buffer the stream reads through: the window [current(), current() + available()) over the owned
  // source buffer. The source is always consumed exactly up to the end of the window, so the input position is
  // the source's position less available(). The window's pointers are never null, and a failed stream has an
  // empty window (the reader keeps it so), which lets read() test the window alone.
  class Window : public std::streambuf {
   public:
    // Owns source (may be null). Over an R_MemoryBuffer the window at once spans the rest of its input.
    explicit Window(std::streambuf* source);
    ~Window() override;

    std::size_t available() const { return static_cast<std::size_t>(egptr() - gptr()); }
    char const* current() const { return gptr(); }
    // REQUIRES: n <= available().
    void consume(std::size_t n) { setg(eback(), gptr() + n, egptr()); }
    // Consumes the whole window.
    void consumeAll() { setg(eback(), egptr(), egptr()); }
    // True when the window is lent by an R_MemoryBuffer: it holds the whole rest of the input and never refills.
    bool holdsWholeInput() const { return m_memory != nullptr; }
    // REQUIRES: available() == 0. Reads up to n further bytes into out, refilling the window as needed (a long
    // run goes straight from the source); returns how many were delivered.
    std::size_t readBeyond(char* out, std::size_t n);
    // Deletes the source; the window is empty from then on.
    void release();

   protected:
    int_type underflow() override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

   private:
    // REQUIRES: available() == 0. Makes the source's next bytes the window; false when it has none.
    bool refill();
    // An empty window that does not point into any input.
    void clear();

    std::unique_ptr<std::streambuf> m_source;
    // m_source when it is an R_MemoryBuffer, else null.
    R_MemoryBuffer* m_memory;
    // The block a stream source is read into; made at the first refill.
    std::unique_ptr<char[]> m_block;
  };

  // read() for a request beyond the window: refills it, or fails the stream and throws.
  void readSlow(void* dest, unsigned long n);
  // eof() through the stream.
  bool eofSlow();
  // mayHold() beyond the window.
  bool mayHoldSlow(unsigned long long n);
  // Empties the window of a stream that the standard stream operations have just failed.
  void keepFailedEmpty();

  // Declared before the converter, so that the converter is deleted first.
  Window m_window;
  std::unique_ptr<Converter> m_converter;
  // End offset of the input: -2 not yet determined, -1 unknown (the buffer cannot seek).
  long long m_end;
};

#endif
