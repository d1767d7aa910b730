// Reading source files line by line (see SourceLines.h).
#include "input/SourceLines.h"

#include <unistd.h>

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QTextCodec>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "text/U_FileInput.h"

namespace zox {

namespace {

std::size_t const kBlock = 1 << 16;

// MIB enum of UTF-8, which is read byte for byte (TextSafety.h replaces what is not well formed when it is shown).
int const kUtf8Mib = 106;

// The number of bytes at the end of text that start a UTF-8 sequence without completing it.
std::size_t incompleteTail(std::string const& text) {
  std::size_t back = 0;
  while (back < 3 && back < text.size()) {
    unsigned char const c = static_cast<unsigned char>(text[text.size() - 1 - back]);
    if ((c & 0xC0) != 0x80) {
      std::size_t const need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      return need > back + 1 ? back + 1 : 0;
    }
    ++back;
  }
  return 0;
}

}  // namespace

bool knownSourceEncoding(std::string const& name) {
  return name.empty() || QTextCodec::codecForName(QByteArray(name.c_str())) != nullptr;
}

QTextCodec* sourceCodec(std::string const& name) {
  if (name.empty()) return nullptr;
  QTextCodec* const codec = QTextCodec::codecForName(QByteArray(name.c_str()));
  return codec && codec->mibEnum() != kUtf8Mib ? codec : nullptr;
}

SourceLines::SourceLines(std::string const& path, QTextCodec* codec) {
  if (codec) m_decoder.reset(codec->makeDecoder());
  U_FileInputStatus status = U_FileInputStatus::kOpened;
  std::uint64_t size = 0;
  m_fd = U_openRegularFileDescriptor(U_String(path), U_noSizeLimit, &status, &size);
  if (m_fd >= 0) return;
  if (status == U_FileInputStatus::kMissing)
    m_error = std::strerror(ENOENT);
  else
    m_error = std::string("it is ") + U_describeFileInputStatus(status);
}

SourceLines::~SourceLines() {
  if (m_fd >= 0) ::close(m_fd);
}

bool SourceLines::next(std::string& line, std::size_t& cut) {
  line.clear();
  cut = 0;
  bool any = false;
  for (;;) {
    if (m_pos == m_size && !fill()) break;
    any = true;
    char const* const start = m_text.data() + m_pos;
    auto const* newline = static_cast<char const*>(std::memchr(start, '\n', m_size - m_pos));
    std::size_t const length = newline ? static_cast<std::size_t>(newline - start) : m_size - m_pos;
    std::size_t const room = kSourceLineLimit - std::min(line.size(), kSourceLineLimit);
    std::size_t const take = std::min(length, room);
    line.append(start, take);
    cut += length - take;
    m_pos += length;
    if (newline) {
      ++m_pos;
      break;
    }
  }
  if (!any) return false;
  if (cut == 0 && !line.empty() && line.back() == '\r') line.pop_back();
  if (cut > 0) {
    std::size_t const tail = incompleteTail(line);
    line.resize(line.size() - tail);
    cut += tail;
  }
  return true;
}

bool SourceLines::fill() {
  m_pos = 0;
  m_size = 0;
  // With a codec a block may decode to nothing (the first half of a character): read on until text or the end.
  while (m_fd >= 0 && m_error.empty()) {
    std::string& into = m_decoder ? m_raw : m_text;
    into.resize(kBlock);
    ssize_t n;
    do {
      n = ::read(m_fd, &into[0], into.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      m_error = std::strerror(errno);
      return false;
    }
    std::size_t const got = static_cast<std::size_t>(n);
    if (!m_decoder) {
      m_size = got;
      return got > 0;
    }
    if (got == 0) {
      // Bytes that began a character the file does not complete become one U+FFFD.
      bool const pending = m_decoder->needsMoreData();
      m_decoder.reset();
      m_text = pending ? "\xEF\xBF\xBD" : "";
      m_size = m_text.size();
      return m_size > 0;
    }
    m_text = m_decoder->toUnicode(m_raw.data(), static_cast<int>(got)).toUtf8().toStdString();
    m_size = m_text.size();
    if (m_size > 0) return true;
  }
  return false;
}

}  // namespace zox
