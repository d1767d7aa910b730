// Buffered output on a file descriptor (see OutputSink.h).
#include "OutputSink.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zox {

OutputSink& OutputSink::operator<<(char const* text) {
  write(text, std::strlen(text));
  return *this;
}

OutputSink& OutputSink::operator<<(long value) {
  char digits[24];
  char* end = digits + sizeof digits;
  char* p = end;
  // Negating in unsigned arithmetic gives the magnitude even of the most negative long, whose
  // negation as a long would overflow; -42 gives 42, and its '-' is put in front after the digits.
  unsigned long magnitude = value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = '-';
  write(p, static_cast<std::size_t>(end - p));
  return *this;
}

void OutputSink::flush() {
  if (m_target && ok() && !m_buffer.empty()) {
    errno = 0;
    auto const size = static_cast<std::streamsize>(m_buffer.size());
    // errno is zeroed above so that a short sputn whose stream buffer set no errno still reports
    // EIO.
    if (m_target->sputn(m_buffer.data(), size) != size) m_error = std::strerror(errno ? errno : EIO);
    m_buffer.clear();
    return;
  }
  std::size_t done = 0;
  while (!m_target && ok() && done < m_buffer.size()) {
    ssize_t const n = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
    // An interrupted write is retried; a partial one advances done, and the loop writes the rest.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      m_error = n < 0 ? std::strerror(errno) : "nothing could be written";
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  m_buffer.clear();
}

}  // namespace zox
