// QL_IUTF8Streambuf: an input stream buffer that decodes the bytes of another stream buffer into UTF-8 on the fly.
//
// The decoder state is carried from one refill to the next, so a multi-byte character split between two reads of
// the source decodes correctly. After every refill up to putBack already delivered bytes stay in front of the new
// data, so a reader can put back that many bytes. With autoDetect, a byte-order mark at the start of the data
// replaces the given codec (the mark itself is not delivered for the UTF codecs). With a null codec the bytes pass
// through unchanged.
//
// Invalid byte sequences decode to Qt's replacement character; a character cut off by the end of the source is
// delivered as one replacement character. Only the end of the source ends the stream.
#ifndef VELK_TEXT_QL_IUTF8STREAMBUF_H
#define VELK_TEXT_QL_IUTF8STREAMBUF_H

#include <QtCore/QString>
#include <QtCore/QTextCodec>
#include <streambuf>
#include <vector>

#include "util/U_StrongType.h"

// Tag of the flag that lets a byte-order mark choose the codec.
struct AUTO_DETECT_UTF_CODEC {};

class QL_IUTF8Streambuf : public std::streambuf {
 public:
  static constexpr unsigned long default_put_back = 8;
  static constexpr unsigned long default_buff_sz = 1024;

  // Reads source, decoding with codec (may be null). When ownsSource is true the destructor deletes source.
  // REQUIRES: source is not null and outlives this buffer.
  QL_IUTF8Streambuf(std::streambuf* source, bool ownsSource, QTextCodec* codec,
                    U_StrongType<bool, AUTO_DETECT_UTF_CODEC> autoDetect);
  // As above with bufferSize raw bytes read per refill (at most) and putBack bytes kept for putting back (a
  // requested 0 keeps 1).
  QL_IUTF8Streambuf(std::streambuf* source, bool ownsSource, QTextCodec* codec,
                    U_StrongType<bool, AUTO_DETECT_UTF_CODEC> autoDetect, unsigned long bufferSize,
                    unsigned long putBack);
  // Synchronises source and deletes it when owned.
  ~QL_IUTF8Streambuf() override;

  QL_IUTF8Streambuf(QL_IUTF8Streambuf const&) = delete;
  QL_IUTF8Streambuf& operator=(QL_IUTF8Streambuf const&) = delete;

  // The codec in use (after a byte-order mark was detected, the mark's codec).
  QTextCodec* codec() const { return m_codec; }

 protected:
  int_type underflow() override;

 private:
  // Reads source until a block decodes to at least one byte and places the result after the kept bytes. Returns
  // false at the end of the source (after delivering a replacement character for a cut-off character).
  bool refill(std::size_t kept);
  // At the end of the source: delivers one replacement character when a character was cut off; else false.
  bool deliverTail(std::size_t kept);
  // Copies bytes after the kept bytes, growing the buffer as needed, and makes them the get area.
  void deliver(std::size_t kept, char const* bytes, std::size_t length);

  std::streambuf* m_source;
  bool m_ownsSource;
  bool m_autoDetect;
  QTextCodec* m_codec;
  QTextCodec::ConverterState m_state;
  std::size_t m_putBack;
  std::size_t m_readSize;  // raw bytes asked from source per read
  std::vector<char> m_buffer;
  QString m_pendingHigh;  // first half of a surrogate pair split between two reads
  bool m_firstFill = true;
};

// A new QL_IUTF8Streambuf over source that decodes with the locale's codec and detects a UTF byte-order mark; when
// ownsSource is true it deletes source when destroyed. The caller owns the result.
QL_IUTF8Streambuf* QL_getIStreambufLocale(std::streambuf* source, bool ownsSource);

#endif  // VELK_TEXT_QL_IUTF8STREAMBUF_H
