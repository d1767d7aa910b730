// R_BasicReader: an input byte stream over a stream buffer that it owns, with an optional conversion hook applied
// to the strings that R_readString delivers (and to nothing else).
//
// Error files reach the reader whole, as an R_MemoryBuffer: the reader takes its block over, and every read is a
// bounds check and a copy from it, inline; in-place reads lend the bytes themselves. Any other stream buffer (for a
// caller that has only a stream) is read through its own functions, its own buffering and seeks, with no block of
// the reader's; in-place reads are never offered over it.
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

#include "reader/R_MemoryBuffer.h"
#include "util/U_String.h"

class R_BasicReader : public std::istream {
 public:
  // Conversion hook for the strings read by R_readString (for example from a legacy encoding to UTF-8).
  class Converter {
   public:
    virtual ~Converter();
    // The converted form of bytes, as a new string.
    virtual U_String convert(std::string const& bytes) = 0;
  };

  // Reads from buffer and takes ownership of it; no converter is installed. An R_MemoryBuffer's block (and its
  // position) is taken over at once and the emptied buffer deleted.
  explicit R_BasicReader(std::streambuf* buffer);
  // Deletes the converter, then the stream buffer.
  ~R_BasicReader() override;

  R_BasicReader(R_BasicReader const&) = delete;
  R_BasicReader& operator=(R_BasicReader const&) = delete;

  // Reads exactly n bytes into dest. Throws R_ReadingReadException when fewer were available (with 0) or the
  // buffer's read failed (with that errno); the delivered bytes are consumed and the stream stays failed. Reading 0
  // bytes always succeeds.
  void read(void* dest, unsigned long n) {
    if (n <= m_memory.available()) {
      std::memcpy(dest, m_memory.current(), n);
      m_memory.consume(n);
      return;
    }
    readSlow(dest, n);
  }

  // When the input is held in memory and at least n bytes (n > 0) are left: consumes n bytes and returns where
  // they are (valid until the reader is closed or destroyed). Otherwise (another stream buffer, a failed or closed
  // stream, too few bytes) returns null and consumes nothing; read() then gives the bytes or the failure.
  char const* readInPlace(unsigned long n) {
    char const* bytes = peekInPlace(n);
    if (bytes != nullptr) m_memory.consume(n);
    return bytes;
  }
  // readInPlace() without consuming anything.
  char const* peekInPlace(unsigned long n) const {
    if (n == 0 || m_memory.available() < n) return nullptr;
    return m_memory.current();
  }

  // True when the end-of-file state is already set or no further byte is available; consumes nothing.
  bool eof() {
    // A byte in memory answers without the stream's sentry; everything else (which may set the stream's state)
    // takes the general path.
    if (m_memory.available() > 0 && good()) return false;
    return eofSlow();
  }

  // The current read position; -1 (and the stream fails) when the stream is not good, as for tellg().
  std::streampos getPos();
  // Seeks to pos (a value from getPos()); true when the stream is neither failed nor bad afterwards.
  bool setPos(std::streampos pos);

  // Detaches the stream from its buffer (every later read throws) and lets the input go. Repeatable.
  void close();

  // Installs c as the converter, deleting the previous one unless it is c itself; null removes conversion.
  void setConverter(Converter* c);
  Converter* getConverter() const { return m_converter.get(); }

  // False only when it is certain that the rest of the input holds fewer than n bytes (a failed or closed stream
  // holds none). When the amount left cannot be determined (a stream buffer that cannot seek) the answer is true,
  // and callers must not allocate more than the bytes actually delivered.
  bool mayHold(unsigned long long n) {
    if (n <= m_memory.available()) return true;
    return mayHoldSlow(n);
  }

  // Bytes left from the current position to the end of input, or -1 when that cannot be determined. Over a
  // stream buffer other than an R_MemoryBuffer this costs a seek on it.
  long long bytesLeft();

 private:
  // read() for a request beyond the bytes in memory: reads through the stream buffer, or fails the stream and
  // throws.
  void readSlow(void* dest, unsigned long n);
  // eof() through the stream.
  bool eofSlow();
  // mayHold() beyond the bytes in memory.
  bool mayHoldSlow(unsigned long long n);
  // Consumes the rest of the input held in memory when the standard stream operations have just failed the stream,
  // so that read() fails from the bytes in memory alone.
  void keepFailedEmpty();

  // The input held in memory, and the stream buffer while the stream reads from it; empty over any other stream
  // buffer and after close(). A failed stream has nothing left in it (the reader keeps it so).
  R_MemoryBuffer m_memory;
  // The stream buffer read through when the input is not held in memory; else null.
  std::unique_ptr<std::streambuf> m_source;
  // Declared after the input, so that the converter is deleted first.
  std::unique_ptr<Converter> m_converter;
  // End offset of m_source's input: -2 not yet determined, -1 unknown (the buffer cannot seek).
  long long m_end;
};

#endif
