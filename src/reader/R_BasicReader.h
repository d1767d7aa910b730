// R_BasicReader: an input byte stream over a stream buffer that it owns, with an optional conversion hook applied
// to the strings that R_readString delivers (and to nothing else). Over an R_MemoryBuffer (the whole input in
// memory) reads are served straight from the buffer's bytes; the results are the same as through the stream.
//
// Contract: read() delivers exactly the bytes asked for or throws R_ReadingReadException; once a read has failed
// the stream stays failed and every later read throws too. eof() and setPos() never throw. The reader never
// trusts a length taken from its input: mayHold() tells a caller, before it allocates, whether the rest of the
// input could still deliver a given number of bytes.
#ifndef VELK_READER_R_BASICREADER_H
#define VELK_READER_R_BASICREADER_H

#include <cstring>
#include <istream>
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

  // Reads from buffer and takes ownership of it; no converter is installed.
  explicit R_BasicReader(std::streambuf* buffer);
  // Deletes the converter, then the stream buffer.
  ~R_BasicReader() override;

  R_BasicReader(R_BasicReader const&) = delete;
  R_BasicReader& operator=(R_BasicReader const&) = delete;

  // Reads exactly n bytes into dest. Throws R_ReadingReadException(errno) when fewer were available or the buffer
  // failed; the delivered bytes are consumed and the stream stays failed. Reading 0 bytes always succeeds.
  void read(void* dest, unsigned long n) {
    // Input in memory: a bounds check and a copy.
    if (char const* bytes = readInPlace(n)) {
      std::memcpy(dest, bytes, n);
      return;
    }
    // Over any other buffer, reads of a few bytes (the Bytes and Ints of every record) that the buffer's get area
    // holds are copied here, inline; everything else, failures included, takes the general path.
    std::streambuf* buffer = rdbuf();
    if (n <= 8 && buffer != nullptr && !fail() && buffer->in_avail() >= static_cast<std::streamsize>(n)) {
      char* out = static_cast<char*>(dest);
      for (unsigned long i = 0; i < n; ++i) out[i] = traits_type::to_char_type(buffer->sbumpc());
      return;
    }
    readSlow(dest, n);
  }

  // When the input is held in memory, the stream has not failed and at least n bytes (n > 0) are left: consumes
  // n bytes and returns where they are (valid while the buffer lives). Otherwise returns null and consumes nothing;
  // read() then gives the bytes or the failure.
  char const* readInPlace(unsigned long n) {
    char const* bytes = peekInPlace(n);
    if (bytes != nullptr) m_memory->consume(n);
    return bytes;
  }
  // readInPlace() without consuming anything.
  char const* peekInPlace(unsigned long n) const {
    if (m_memory == nullptr || n == 0 || rdbuf() != m_memory || fail() || m_memory->available() < n) return nullptr;
    return m_memory->current();
  }

  // True when the end-of-file state is already set or no further byte is available; consumes nothing.
  bool eof() {
    // A byte left in memory answers without the stream's sentry; everything else (which may set the stream's
    // state) takes the general path.
    if (m_memory != nullptr && rdbuf() == m_memory && good() && m_memory->available() > 0) return false;
    return eofSlow();
  }

  // The current read position.
  std::streampos getPos();
  // Seeks to pos (a value from getPos()); true when the stream is neither failed nor bad afterwards.
  bool setPos(std::streampos pos);

  // Detaches the stream from its buffer (every later read throws) and deletes the buffer. Repeatable.
  void close();

  // Installs c as the converter, deleting the previous one unless it is c itself; null removes conversion.
  void setConverter(Converter* c);
  Converter* getConverter() const { return m_converter; }

  // False only when it is certain that the rest of the input holds fewer than n bytes (a failed or closed stream
  // holds none). When the amount left cannot be determined (a buffer that cannot seek) the answer is true, and
  // callers must not allocate more than the bytes actually delivered.
  bool mayHold(unsigned long long n) {
    // Over memory the answer is exact and needs no seek.
    if (m_memory != nullptr && rdbuf() == m_memory && !fail()) return m_memory->available() >= n;
    return mayHoldSlow(n);
  }

  // Bytes left from the current position to the end of input, or -1 when that cannot be determined. Costs a seek
  // on the buffer; mayHold() answers from the buffered bytes first.
  long long bytesLeft();

 private:
  // read() for everything its inline path does not take.
  void readSlow(void* dest, unsigned long n);
  // eof() through the stream.
  bool eofSlow();
  // mayHold() through the stream.
  bool mayHoldSlow(unsigned long long n);

  std::streambuf* m_streamBuffer;
  // m_streamBuffer when it is an R_MemoryBuffer, else null.
  R_MemoryBuffer* m_memory;
  Converter* m_converter;
  // End offset of the input: -2 not yet determined, -1 unknown (the buffer cannot seek).
  long long m_end;
};

#endif
