// R_MemoryBuffer: a read-only stream buffer over a byte block that it owns, with the whole input in its get area.
// An R_BasicReader over one serves its reads straight from the block; R_readFileToMemory fills one from a file with
// a single pass of reads.
//
// Contract: the get area always spans the whole block, so the buffer never refills; reading past the end gives
// end-of-file. Seeking within [0, size] in the input sequence works; every other seek fails without moving.
#ifndef VELK_READER_R_MEMORYBUFFER_H
#define VELK_READER_R_MEMORYBUFFER_H

#include <cstddef>
#include <memory>
#include <streambuf>

#include "text/U_FileInput.h"

enum class R_FileReadResult;
class R_MemoryBuffer;
R_FileReadResult R_readFileToMemory(char const* path, std::unique_ptr<R_MemoryBuffer>* buffer,
                                    U_FileInputStatus* openStatus = nullptr);

class R_MemoryBuffer : public std::streambuf {
 public:
  // Takes ownership of the size bytes at data (allocated with new[]; null only when size is 0).
  R_MemoryBuffer(std::unique_ptr<char[]> data, std::size_t size);
  // A block of modest size is kept for the next R_readFileToMemory (one block for the process; a larger one
  // replaces a smaller); any other block is freed. May run on any thread, like R_readFileToMemory.
  ~R_MemoryBuffer() override;

  R_MemoryBuffer(R_MemoryBuffer const&) = delete;
  R_MemoryBuffer& operator=(R_MemoryBuffer const&) = delete;

  // Bytes from the current position to the end.
  std::size_t available() const { return static_cast<std::size_t>(egptr() - gptr()); }
  // The byte at the current position.
  char const* current() const { return gptr(); }
  // Moves the position n bytes on. REQUIRES: n <= available().
  void consume(std::size_t n) { setg(eback(), gptr() + n, egptr()); }

 protected:
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
  std::streamsize showmanyc() override;

 private:
  friend R_FileReadResult R_readFileToMemory(char const* path, std::unique_ptr<R_MemoryBuffer>* buffer,
                                             U_FileInputStatus* openStatus);
  R_MemoryBuffer(std::unique_ptr<char[]> data, std::size_t size, std::size_t capacity);

  std::unique_ptr<char[]> m_data;
  std::size_t m_capacity;  // bytes allocated at m_data (at least the size)
};

// The outcome of R_readFileToMemory.
enum class R_FileReadResult {
  kRead,            // the buffer holds the file's bytes
  kCannotOpen,      // the file is missing, cannot be opened, or is a directory
  kNotRegularFile,  // a FIFO, a device or a socket: refused without being opened (so a FIFO never blocks)
  kReadAsStream,    // not read: a regular file whose size the system reports as 0 (an empty file, or a special
                    // file system's file whose size is unknown), or one larger than R_maxFileInMemory; such input
                    // is read through a stream as it is decoded
};

// Largest file that R_readFileToMemory reads whole.
constexpr std::size_t R_maxFileInMemory = std::size_t(256) << 20;

// Opens the file at path (a name in the system encoding) without blocking (U_openRegularFileDescriptor) and, when
// it is a regular file of 1 to R_maxFileInMemory bytes, reads it into a new buffer stored in *buffer: the size the
// system reports when the file is opened (fewer bytes when the file shrinks meanwhile; a read error ends the input
// where it happened, as it would for a stream).
// The block is the kept one (see ~R_MemoryBuffer) when that is large enough, so that reading file after file does
// not allocate and free a block for each; else one of exactly the reported size.
// When the file cannot be opened (kCannotOpen, kNotRegularFile) and openStatus is not null, *openStatus says why
// (U_openRegularFileDescriptor); errno is then the failed system call's when that is kMissing or kNotReadable.
// The one exception to the library's rule of one thread at a time (api/ZOX.h): this function may be called from
// any thread, also while another thread is inside the library, and the buffer it fills may be used and destroyed
// on another thread. It shares nothing with the rest of the library; the kept block is taken under a lock.
R_FileReadResult R_readFileToMemory(char const* path, std::unique_ptr<R_MemoryBuffer>* buffer,
                                    U_FileInputStatus* openStatus);

#endif
