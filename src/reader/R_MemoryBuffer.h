// R_MemoryBuffer: a read-only stream buffer over a byte block that it owns, with the whole input in its get area.
// An R_BasicReader over one takes its block over and serves every read straight from it. R_readWholeFile fills one
// with a whole file; R_readFileToMemory does the same for a file whose size is known when it is opened.
//
// Contract: the get area always spans the whole block, so the buffer never refills; reading past the end gives
// end-of-file. Seeking within [0, size] in the input sequence works; every other seek fails without moving. The get
// area never holds null pointers, also when the buffer is empty.
#ifndef VELK_READER_R_MEMORYBUFFER_H
#define VELK_READER_R_MEMORYBUFFER_H

#include <cstddef>
#include <memory>
#include <streambuf>

#include "text/U_FileInput.h"

class R_MemoryBuffer : public std::streambuf {
 public:
  // An empty buffer.
  R_MemoryBuffer();
  // Takes ownership of the size bytes at data (allocated with new[]; null only when size is 0).
  R_MemoryBuffer(std::unique_ptr<char[]> data, std::size_t size);
  // As above; capacity is the number of bytes allocated at data (at least size), which decides whether the block
  // is kept for the next file read when the buffer lets it go.
  R_MemoryBuffer(std::unique_ptr<char[]> data, std::size_t size, std::size_t capacity);
  // Takes over other's block and position; other is left empty.
  R_MemoryBuffer(R_MemoryBuffer&& other) noexcept;
  R_MemoryBuffer& operator=(R_MemoryBuffer&& other) noexcept;
  // release().
  ~R_MemoryBuffer() override;

  R_MemoryBuffer(R_MemoryBuffer const&) = delete;
  R_MemoryBuffer& operator=(R_MemoryBuffer const&) = delete;

  // Bytes from the current position to the end.
  std::size_t available() const { return static_cast<std::size_t>(egptr() - gptr()); }
  // The byte at the current position.
  char const* current() const { return gptr(); }
  // Moves the position n bytes on. REQUIRES: n <= available().
  void consume(std::size_t n) { setg(eback(), gptr() + n, egptr()); }

  // Lets the block go and leaves the buffer empty. A block of modest size is kept for the next file read (one block
  // for the process; a larger one replaces a smaller); any other block is freed. May run on any thread, like
  // R_readWholeFile.
  void release();

 protected:
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
  std::streamsize showmanyc() override;

 private:
  // Takes over other's block and position and leaves other empty. REQUIRES: this buffer holds no block.
  void takeFrom(R_MemoryBuffer& other);

  std::unique_ptr<char[]> m_data;
  std::size_t m_capacity;  // bytes allocated at m_data (at least the size)
};

// The outcome of R_readWholeFile and R_readFileToMemory.
enum class R_FileReadResult {
  kRead,            // the buffer holds the file's bytes
  kCannotOpen,      // the file is missing, cannot be opened, or is a directory
  kNotRegularFile,  // a FIFO, a device or a socket: refused without being opened (so a FIFO never blocks)
  kReadAsStream,    // R_readFileToMemory only, nothing read: a regular file whose size the system reports as 0 (an
                    // empty file, or a special file system's file whose size is unknown), or one larger than
                    // R_maxFileInMemory; R_readWholeFile reads the first kind to its end
  kTooLarge,        // R_readWholeFile only: the file's reported size, or the bytes it delivered, exceed the bound;
                    // nothing is kept
};

// Largest file that is read into memory; the bound of every error file.
constexpr std::size_t R_maxFileInMemory = std::size_t(256) << 20;

// Opens the file at path (a name in the system encoding) without blocking (U_openRegularFileDescriptor) and, when
// it is a regular file of at most maxBytes bytes, reads all of it into a new buffer stored in *buffer:
// - when the system reports a size when the file is opened, that size and nothing beyond it (fewer bytes when the
//   file shrinks meanwhile; a read error ends the input where it happened), in one pass into one block;
// - when it reports 0 (an empty file, or a special file system's file such as one under /proc, whose size is
//   unknown), every byte up to the file's end; the block grows with the bytes delivered and never beyond maxBytes:
//   a file that delivers more gives kTooLarge.
// The block is the kept one (see R_MemoryBuffer::release) when that is large enough, so that reading file after
// file does not allocate and free a block for each. When nothing is read and status is not null, *status says why
// (kMissing, kDirectory or kNotReadable for kCannotOpen, kNotRegular, kTooLarge); errno is then that of the failed
// system call for kMissing and kNotReadable.
// The one exception to the library's rule of one thread at a time (api/ZOX.h): this function and
// R_readFileToMemory may be called from any thread, also while another thread is inside the library, and the
// buffer they fill may be used and destroyed on another thread. They share nothing with the rest of the library;
// the kept block is taken under a lock.
R_FileReadResult R_readWholeFile(char const* path, std::size_t maxBytes, std::unique_ptr<R_MemoryBuffer>* buffer,
                                 U_FileInputStatus* status = nullptr);

// R_readWholeFile(path, R_maxFileInMemory, buffer, status) for a file whose size the system reports as 1 to
// R_maxFileInMemory bytes: kReadAsStream, and nothing read, for any other regular file.
R_FileReadResult R_readFileToMemory(char const* path, std::unique_ptr<R_MemoryBuffer>* buffer,
                                    U_FileInputStatus* status = nullptr);

#endif
