// Buffered output on a file descriptor (see OutputSink.h).
#include "output/OutputSink.h"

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
  // The magnitude is taken in unsigned arithmetic, so even the most negative long, whose negation
  // overflows a long, converts exactly: 0 - value wraps to its absolute value.
  unsigned long magnitude = value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  // A do-while, so that 0 still writes the single digit "0"; digits fill the array from its end
  // backwards and the sign goes in front.
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = '-';
  write(p, static_cast<std::size_t>(end - p));
  return *this;
}

void OutputSink::flush() {
  writeOut(m_buffer.get(), m_size);
  m_size = 0;
}

void OutputSink::writeLarge(char const* bytes, std::size_t size) {
  flush();
  // After the flush the buffer is empty, so anything smaller than kCapacity fits in it; only
  // writes of a full buffer or more go out directly.
  if (size >= kCapacity) {
    writeOut(bytes, size);
    return;
  }
  std::memcpy(m_buffer.get(), bytes, size);
  m_size = size;
}

void OutputSink::writeOut(char const* bytes, std::size_t size) {
  if (!ok() || size == 0) return;
  if (m_target) {
    // errno is cleared first, so a short sputn that sets no errno is reported as EIO.
    errno = 0;
    auto const count = static_cast<std::streamsize>(size);
    if (m_target->sputn(bytes, count) != count) m_error = std::strerror(errno ? errno : EIO);
    return;
  }
  std::size_t done = 0;
  while (done < size) {
    ssize_t const n = ::write(m_fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes also ends the loop with an error, so the loop cannot spin without
    // progress.
    if (n <= 0) {
      m_error = n < 0 ? std::strerror(errno) : "nothing could be written";
      break;
    }
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace zox
