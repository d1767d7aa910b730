// Non-blocking opening of regular input files; see U_FileInput.h.
#include "text/U_FileInput.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

U_FileInputStatus classify(struct stat const& st, std::uint64_t maxBytes) {
  if (S_ISDIR(st.st_mode)) return U_FileInputStatus::kDirectory;
  if (!S_ISREG(st.st_mode)) return U_FileInputStatus::kNotRegular;
  if (st.st_size > 0 && static_cast<std::uint64_t>(st.st_size) > maxBytes) return U_FileInputStatus::kTooLarge;
  return U_FileInputStatus::kOpened;
}

U_FileInputStatus fromErrno(int error) {
  return error == ENOENT || error == ENOTDIR ? U_FileInputStatus::kMissing : U_FileInputStatus::kNotReadable;
}

}  // namespace

int U_openRegularFileDescriptor(U_String const& path, std::uint64_t maxBytes, U_FileInputStatus* status,
                                std::uint64_t* size) {
  // The type is checked before the file is opened, so that a FIFO or a device is never opened at all.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    *status = fromErrno(errno);
    return -1;
  }
  *status = classify(st, maxBytes);
  if (*status != U_FileInputStatus::kOpened) return -1;
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *status = fromErrno(errno);
    return -1;
  }
  // The name may have been replaced since the check: check what was actually opened.
  if (::fstat(fd, &st) != 0) {
    *status = U_FileInputStatus::kNotReadable;
  } else {
    *status = classify(st, maxBytes);
  }
  if (*status != U_FileInputStatus::kOpened) {
    int const saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  // The descriptor stays non-blocking: reads of a regular file never wait either way, and leaving the flag saves
  // two system calls per file.
  *size = static_cast<std::uint64_t>(st.st_size);
  return fd;
}

U_FileInputStatus U_openRegularFile(U_String const& path, std::uint64_t maxBytes, std::filebuf& file) {
  U_FileInputStatus status;
  std::uint64_t size = 0;
  int const fd = U_openRegularFileDescriptor(path, maxBytes, &status, &size);
  if (fd < 0) return status;
  // The file stream opens the very file behind the descriptor (a regular file, so this cannot block either); only
  // where /proc is missing is the name opened again.
  std::string const self = "/proc/self/fd/" + std::to_string(fd);
  bool const opened = file.open(self, std::ios::in | std::ios::binary) != nullptr ||
                      file.open(path, std::ios::in | std::ios::binary) != nullptr;
  ::close(fd);
  return opened ? U_FileInputStatus::kOpened : U_FileInputStatus::kNotReadable;
}

char const* U_describeFileInputStatus(U_FileInputStatus status) {
  switch (status) {
    case U_FileInputStatus::kOpened:
      return "";
    case U_FileInputStatus::kMissing:
      return "missing";
    case U_FileInputStatus::kDirectory:
      return "a directory";
    case U_FileInputStatus::kNotRegular:
      return "not a regular file";
    case U_FileInputStatus::kNotReadable:
      return "not readable";
    case U_FileInputStatus::kTooLarge:
      return "too large";
  }
  return "";
}
