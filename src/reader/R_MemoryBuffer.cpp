// R_MemoryBuffer and the one-pass file read that fills it.
#include "reader/R_MemoryBuffer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>

#include "text/U_FileInput.h"

namespace {

// Largest block kept between two file reads.
constexpr std::size_t kKeptBlockLimit = 1 << 20;

// The block kept for the next file read: one for the process, taken and given back under its lock, so that a file
// read on one thread may have its buffer destroyed on another (a worker reading the next file while the caller's
// thread decodes the one before passes the block back and forth). The lock is taken once per file.
struct KeptBlock {
  std::mutex lock;
  std::unique_ptr<char[]> data;
  std::size_t capacity = 0;
};

// Never destroyed: a buffer may still be destroyed while the process exits.
KeptBlock& keptBlock() {
  static KeptBlock* const block = new KeptBlock;
  return *block;
}

}  // namespace

R_MemoryBuffer::R_MemoryBuffer(std::unique_ptr<char[]> data, std::size_t size)
    : R_MemoryBuffer(std::move(data), size, size) {}

R_MemoryBuffer::R_MemoryBuffer(std::unique_ptr<char[]> data, std::size_t size, std::size_t capacity)
    : m_data(std::move(data)), m_capacity(capacity) {
  setg(m_data.get(), m_data.get(), m_data.get() + size);
}

R_MemoryBuffer::~R_MemoryBuffer() {
  if (m_data == nullptr || m_capacity > kKeptBlockLimit) return;
  KeptBlock& kept = keptBlock();
  std::unique_ptr<char[]> smaller;  // freed after the lock is let go
  std::lock_guard<std::mutex> hold(kept.lock);
  if (m_capacity > kept.capacity) {
    smaller = std::move(kept.data);
    kept.data = std::move(m_data);
    kept.capacity = m_capacity;
  }
}

R_MemoryBuffer::pos_type R_MemoryBuffer::seekoff(off_type off, std::ios_base::seekdir dir,
                                                 std::ios_base::openmode which) {
  pos_type const failed(off_type(-1));
  if ((which & std::ios_base::in) == 0) return failed;
  off_type const size = egptr() - eback();
  off_type base = 0;
  if (dir == std::ios_base::cur) {
    base = gptr() - eback();
  } else if (dir == std::ios_base::end) {
    base = size;
  } else if (dir != std::ios_base::beg) {
    return failed;
  }
  // Compared without forming base + off, which could overflow for a wild offset.
  if (off < -base || off > size - base) return failed;
  setg(eback(), eback() + (base + off), egptr());
  return pos_type(base + off);
}

R_MemoryBuffer::pos_type R_MemoryBuffer::seekpos(pos_type pos, std::ios_base::openmode which) {
  return seekoff(off_type(pos), std::ios_base::beg, which);
}

std::streamsize R_MemoryBuffer::showmanyc() {
  // Called only when the get area is used up, and it is never refilled.
  return -1;
}

namespace {

// Closes fd, keeping errno as it was (a close after reading has nothing useful to report).
void closeKeepingErrno(int fd) {
  int saved = errno;
  ::close(fd);
  errno = saved;
}

}  // namespace

R_FileReadResult R_readFileToMemory(char const* path, std::unique_ptr<R_MemoryBuffer>* buffer,
                                    U_FileInputStatus* openStatus) {
  U_FileInputStatus status;
  std::uint64_t reported = 0;
  int const fd = U_openRegularFileDescriptor(U_String(path), U_noSizeLimit, &status, &reported);
  if (fd < 0) {
    if (openStatus != nullptr) *openStatus = status;
    return status == U_FileInputStatus::kNotRegular ? R_FileReadResult::kNotRegularFile
                                                    : R_FileReadResult::kCannotOpen;
  }
  if (reported == 0 || reported > R_maxFileInMemory) {
    closeKeepingErrno(fd);
    return R_FileReadResult::kReadAsStream;
  }

  // The reported size is read and nothing beyond it: the file as it was when measured.
  std::size_t const expected = static_cast<std::size_t>(reported);
  std::size_t capacity = expected;
  std::unique_ptr<char[]> data;
  {
    KeptBlock& kept = keptBlock();
    std::lock_guard<std::mutex> hold(kept.lock);
    if (kept.capacity >= expected) {
      data = std::move(kept.data);
      capacity = kept.capacity;
      kept.capacity = 0;
    }
  }
  if (data == nullptr) data.reset(new char[expected]);
  std::size_t size = 0;
  while (size < expected) {
    ssize_t got = ::read(fd, data.get() + size, expected - size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    size += static_cast<std::size_t>(got);
  }
  closeKeepingErrno(fd);
  buffer->reset(new R_MemoryBuffer(std::move(data), size, capacity));
  return R_FileReadResult::kRead;
}
