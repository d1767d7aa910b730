// Decoding input stream buffer; see QL_IUTF8Streambuf.h for the contract.
#include "text/QL_IUTF8Streambuf.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <algorithm>
#include <cstring>

#include "text/QT_Locale.h"

namespace {

// The UTF-8 form of U+FFFD, delivered for a character cut off by the end of the source.
const char kReplacement[] = "\xEF\xBF\xBD";

// Bytes wanted on the first fill so that the longest byte-order mark can be recognised.
const std::size_t kLongestMark = 4;

}  // namespace

QL_IUTF8Streambuf::QL_IUTF8Streambuf(std::streambuf* source, bool ownsSource, QTextCodec* codec,
                                     U_StrongType<bool, AUTO_DETECT_UTF_CODEC> autoDetect)
    : QL_IUTF8Streambuf(source, ownsSource, codec, autoDetect, default_buff_sz, default_put_back) {}

QL_IUTF8Streambuf::QL_IUTF8Streambuf(std::streambuf* source, bool ownsSource, QTextCodec* codec,
                                     U_StrongType<bool, AUTO_DETECT_UTF_CODEC> autoDetect, unsigned long bufferSize,
                                     unsigned long putBack)
    : m_source(source),
      m_ownsSource(ownsSource),
      m_autoDetect(autoDetect.get()),
      m_codec(codec),
      m_putBack(putBack == 0 ? 1 : putBack),
      m_readSize(bufferSize == 0 ? 1 : bufferSize) {
  // There is always room for the kept bytes and at least one new byte.
  std::size_t size = std::max(bufferSize, putBack) + putBack;
  m_buffer.resize(std::max(size, m_putBack + 1));
  setg(m_buffer.data(), m_buffer.data(), m_buffer.data());
}

QL_IUTF8Streambuf::~QL_IUTF8Streambuf() {
  m_source->pubsync();
  if (m_ownsSource) delete m_source;
}

QL_IUTF8Streambuf::int_type QL_IUTF8Streambuf::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());

  std::size_t kept = std::min(m_putBack, static_cast<std::size_t>(egptr() - eback()));
  std::memmove(m_buffer.data(), egptr() - kept, kept);

  if (!refill(kept)) {
    // The get area keeps the last bytes so that they can still be put back.
    setg(m_buffer.data(), m_buffer.data() + kept, m_buffer.data() + kept);
    return traits_type::eof();
  }
  return traits_type::to_int_type(*gptr());
}

bool QL_IUTF8Streambuf::refill(std::size_t kept) {
  for (;;) {
    std::size_t wanted = std::min(m_readSize, m_buffer.size() - kept);
    if (m_firstFill && m_autoDetect) wanted = std::max(wanted, kLongestMark);
    if (m_buffer.size() < kept + wanted) m_buffer.resize(kept + wanted);

    char* start = m_buffer.data() + kept;
    std::size_t got = 0;
    if (!traits_type::eq_int_type(m_source->sgetc(), traits_type::eof())) {
      // A source may deliver fewer bytes than asked; on the first fill gather enough for the longest mark.
      do {
        std::streamsize n = m_source->sgetn(start + got, static_cast<std::streamsize>(wanted - got));
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      } while (m_firstFill && m_autoDetect && got < kLongestMark);
    }

    if (got == 0) return deliverTail(kept);

    if (m_firstFill && m_autoDetect) m_codec = QL_getUTFCodecForBOM(m_codec, std::vector<char>(start, start + got));
    m_firstFill = false;

    if (m_codec == nullptr) {
      setg(m_buffer.data(), start, start + got);
      return true;
    }

    QString text = m_pendingHigh + m_codec->toUnicode(start, static_cast<int>(got), &m_state);
    m_pendingHigh.clear();
    // A surrogate pair may be split between two reads: its first half waits for the next block.
    if (!text.isEmpty() && text.at(text.size() - 1).isHighSurrogate()) {
      m_pendingHigh = text.right(1);
      text.chop(1);
    }
    QByteArray utf8 = text.toUtf8();
    // A block that decodes to nothing yet (the start of a character) is not the end: read on.
    if (utf8.isEmpty()) continue;
    deliver(kept, utf8.constData(), static_cast<std::size_t>(utf8.size()));
    return true;
  }
}

bool QL_IUTF8Streambuf::deliverTail(std::size_t kept) {
  bool cutOff = !m_pendingHigh.isEmpty() || (m_codec != nullptr && m_state.remainingChars > 0);
  m_pendingHigh.clear();
  if (m_codec != nullptr) m_state.remainingChars = 0;
  if (!cutOff) return false;
  deliver(kept, kReplacement, sizeof kReplacement - 1);
  return true;
}

void QL_IUTF8Streambuf::deliver(std::size_t kept, char const* bytes, std::size_t length) {
  if (m_buffer.size() < kept + length) m_buffer.resize(kept + length);
  std::memcpy(m_buffer.data() + kept, bytes, length);
  setg(m_buffer.data(), m_buffer.data() + kept, m_buffer.data() + kept + length);
}

QL_IUTF8Streambuf* QL_getIStreambufLocale(std::streambuf* source, bool ownsSource) {
  return new QL_IUTF8Streambuf(source, ownsSource, QT_Locale::codecForLocale(),
                               U_StrongType<bool, AUTO_DETECT_UTF_CODEC>(true));
}
