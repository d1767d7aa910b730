// R_MemoryBuffer and the file reads that fill it.
#include "reader/R_MemoryBuffer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>

#include "text/U_FileInput.h"

namespace {

// Largest block kept between two file reads.
constexpr std::size_t kKeptBlockLimit = 1 << 20;
// The first block for a file whose size is unknown; it doubles as the file delivers more.
constexpr std::size_t kFirstUnknownSizeBlock = 64 * 1024;

// Where an empty buffer points: never into an input, and never null (so copying 0 bytes from it is defined).
char emptyBlock[1];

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

R_MemoryBuffer::R_MemoryBuffer() : m_data(), m_capacity(0) { setg(emptyBlock, emptyBlock, emptyBlock); }

R_MemoryBuffer::R_MemoryBuffer(std::unique_ptr<char[]> data, std::size_t size)
    : R_MemoryBuffer(std::move(data), size, size) {}

R_MemoryBuffer::R_MemoryBuffer(std::unique_ptr<char[]> data, std::size_t size, std::size_t capacity)
    : m_data(std::move(data)), m_capacity(capacity) {
  char* begin = m_data != nullptr ? m_data.get() : emptyBlock;
  setg(begin, begin, begin + size);
}

R_MemoryBuffer::R_MemoryBuffer(R_MemoryBuffer&& other) noexcept : R_MemoryBuffer() { takeFrom(other); }

R_MemoryBuffer& R_MemoryBuffer::operator=(R_MemoryBuffer&& other) noexcept {
  if (&other != this) {
    release();
    takeFrom(other);
  }
  return *this;
}

R_MemoryBuffer::~R_MemoryBuffer() { release(); }

void R_MemoryBuffer::takeFrom(R_MemoryBuffer& other) {
  m_data = std::move(other.m_data);
  m_capacity = other.m_capacity;
  setg(other.eback(), other.gptr(), other.egptr());
  other.m_capacity = 0;
  other.setg(emptyBlock, emptyBlock, emptyBlock);
}

void R_MemoryBuffer::release() {
  setg(emptyBlock, emptyBlock, emptyBlock);
  std::unique_ptr<char[]> data = std::move(m_data);
  std::size_t const capacity = m_capacity;
  m_capacity = 0;
  if (data == nullptr || capacity > kKeptBlockLimit) return;
  KeptBlock& kept = keptBlock();
  std::unique_ptr<char[]> smaller;  // freed after the lock is let go
  std::lock_guard<std::mutex> hold(kept.lock);
  if (capacity > kept.capacity) {
    smaller = std::move(kept.data);
    kept.data = std::move(data);
    kept.capacity = capacity;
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

// Opens path as a regular input file without blocking: the descriptor and the size the system reports in
// *reported, or -1 and the reason in *result and *status.
int openRegularFile(char const* path, std::uint64_t maxBytes, std::uint64_t* reported, R_FileReadResult* result,
                    U_FileInputStatus* status) {
  int const fd = U_openRegularFileDescriptor(U_String(path), maxBytes, status, reported);
  if (fd >= 0) return fd;
  switch (*status) {
    case U_FileInputStatus::kNotRegular:
      *result = R_FileReadResult::kNotRegularFile;
      break;
    case U_FileInputStatus::kTooLarge:
      *result = R_FileReadResult::kTooLarge;
      break;
    default:
      *result = R_FileReadResult::kCannotOpen;
      break;
  }
  return -1;
}

// A block of at least size bytes, its size in *capacity: the kept block when that is large enough, else a new one
// of exactly size bytes.
std::unique_ptr<char[]> takeBlock(std::size_t size, std::size_t* capacity) {
  {
    KeptBlock& kept = keptBlock();
    std::lock_guard<std::mutex> hold(kept.lock);
    if (kept.data != nullptr && kept.capacity >= size) {
      *capacity = kept.capacity;
      kept.capacity = 0;
      return std::move(kept.data);
    }
  }
  *capacity = size;
  return std::unique_ptr<char[]>(new char[size]);
}

// Reads from fd into [out, out + n) until that is full, the file ends or a read fails (which ends the input where it
// happened); returns the bytes delivered.
std::size_t readUpTo(int fd, char* out, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t const got = ::read(fd, out + done, n - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

// The reported size of fd and nothing beyond it: the file as it was when measured.
std::unique_ptr<R_MemoryBuffer> readKnownSize(int fd, std::size_t expected) {
  std::size_t capacity = 0;
  std::unique_ptr<char[]> data = takeBlock(expected, &capacity);
  std::size_t const size = readUpTo(fd, data.get(), expected);
  return std::unique_ptr<R_MemoryBuffer>(new R_MemoryBuffer(std::move(data), size, capacity));
}

// Every byte of fd up to its end, in a block that doubles as it fills; null when the file delivers more than
// maxBytes. The block never grows beyond maxBytes.
std::unique_ptr<R_MemoryBuffer> readToEnd(int fd, std::size_t maxBytes) {
  std::size_t capacity = 0;
  std::unique_ptr<char[]> data = takeBlock(std::min(kFirstUnknownSizeBlock, maxBytes), &capacity);
  std::size_t size = 0;
  for (;;) {
    std::size_t const limit = std::min(capacity, maxBytes);
    size += readUpTo(fd, data.get() + size, limit - size);
    if (size < limit) break;  // the end of the file
    if (limit == maxBytes) {
      // At the bound: the file must end here.
      char probe;
      if (readUpTo(fd, &probe, 1) != 0) return nullptr;
      break;
    }
    std::size_t const larger = capacity <= maxBytes / 2 ? 2 * capacity : maxBytes;
    std::unique_ptr<char[]> grown(new char[larger]);
    std::memcpy(grown.get(), data.get(), size);
    data = std::move(grown);
    capacity = larger;
  }
  return std::unique_ptr<R_MemoryBuffer>(new R_MemoryBuffer(std::move(data), size, capacity));
}

}  // namespace

R_FileReadResult R_readWholeFile(char const* path, std::size_t maxBytes, std::unique_ptr<R_MemoryBuffer>* buffer,
                                 U_FileInputStatus* status) {
  R_FileReadResult result = R_FileReadResult::kRead;
  U_FileInputStatus opened = U_FileInputStatus::kOpened;
  std::uint64_t reported = 0;
  int const fd = openRegularFile(path, maxBytes, &reported, &result, &opened);
  if (fd >= 0) {
    std::unique_ptr<R_MemoryBuffer> read =
        reported > 0 ? readKnownSize(fd, static_cast<std::size_t>(reported)) : readToEnd(fd, maxBytes);
    closeKeepingErrno(fd);
    if (read != nullptr) {
      *buffer = std::move(read);
      return R_FileReadResult::kRead;
    }
    result = R_FileReadResult::kTooLarge;
    opened = U_FileInputStatus::kTooLarge;
  }
  if (status != nullptr) *status = opened;
  return result;
}

R_FileReadResult R_readFileToMemory(char const* path, std::unique_ptr<R_MemoryBuffer>* buffer,
                                    U_FileInputStatus* status) {
  R_FileReadResult result = R_FileReadResult::kRead;
  U_FileInputStatus opened = U_FileInputStatus::kOpened;
  std::uint64_t reported = 0;
  int const fd = openRegularFile(path, U_noSizeLimit, &reported, &result, &opened);
  if (fd < 0) {
    if (status != nullptr) *status = opened;
    return result;
  }
  if (reported == 0 || reported > R_maxFileInMemory) {
    closeKeepingErrno(fd);
    return R_FileReadResult::kReadAsStream;
  }
  *buffer = readKnownSize(fd, static_cast<std::size_t>(reported));
  closeKeepingErrno(fd);
  return R_FileReadResult::kRead;
}
