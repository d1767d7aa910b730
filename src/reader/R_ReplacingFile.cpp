// R_ReplacingFile: the temporary file, its buffer and the final rename.
#include "reader/R_ReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

std::size_t const kBufferSize = 64 * 1024;
// The target's name is cut to this many bytes in the temporary name, so that the temporary name stays within the
// usual 255-byte limit of one path component.
std::size_t const kMaxNameInTemporary = 200;
int const kCreateAttempts = 100;

// The file a write to `target` should replace: the file a symbolic link leads to, else the target itself.
std::string resolveTarget(std::string const& target) {
  struct stat linkStatus;
  if (::lstat(target.c_str(), &linkStatus) != 0 || !S_ISLNK(linkStatus.st_mode)) return target;
  char* resolved = ::realpath(target.c_str(), nullptr);
  if (resolved == nullptr) return target;  // a dangling link is replaced by the file
  std::string result(resolved);
  std::free(resolved);
  return result;
}

// "dir/.name.<pid>-<n>.tmp" beside "dir/name".
std::string temporaryNameFor(std::string const& target, unsigned attempt) {
  static unsigned counter = 0;
  std::string::size_type slash = target.rfind('/');
  std::string directory = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.size() > kMaxNameInTemporary) name.resize(kMaxNameInTemporary);
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".%ld-%u-%u.tmp", static_cast<long>(::getpid()), counter++, attempt);
  return directory + "." + name + suffix;
}

// Makes a finished rename durable; a directory that cannot be synchronised does not undo the rename.
void syncDirectoryOf(std::string const& path) {
  std::string::size_type slash = path.rfind('/');
  std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::unique_ptr<R_ReplacingFile> R_ReplacingFile::open(std::string const& requested, bool durable) {
  if (requested.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  std::string target = resolveTarget(requested);
  struct stat status;
  bool exists = ::stat(target.c_str(), &status) == 0;
  if (!exists && errno != ENOENT) return nullptr;
  if (exists && !S_ISREG(status.st_mode)) {
    errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    return nullptr;
  }
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::string temporary = temporaryNameFor(target, static_cast<unsigned>(attempt));
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EINTR) continue;
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return nullptr;
    std::unique_ptr<R_ReplacingFile> file(new R_ReplacingFile(fd, target, temporary, exists, durable));
    // The replacement keeps the permissions of the file it replaces.
    if (exists && ::fchmod(fd, status.st_mode & 07777) != 0) {
      int error = errno;
      file->discard();
      errno = error;
      return nullptr;
    }
    return file;
  }
  errno = EEXIST;
  return nullptr;
}

R_ReplacingFile::R_ReplacingFile(int fd, std::string target, std::string temporary, bool replacesExisting,
                                 bool durable)
    : m_fd(fd),
      m_target(std::move(target)),
      m_temporary(std::move(temporary)),
      m_replacesExisting(replacesExisting),
      m_durable(durable),
      m_failed(false),
      m_errno(0),
      m_buffer(kBufferSize) {
  setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
}

R_ReplacingFile::~R_ReplacingFile() { discard(); }

bool R_ReplacingFile::writeAll(char const* data, std::size_t n) {
  while (n > 0 && !m_failed) {
    ssize_t written = ::write(m_fd, data, n);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      m_failed = true;
      m_errno = written < 0 ? errno : EIO;
      break;
    }
    data += written;
    n -= static_cast<std::size_t>(written);
  }
  return !m_failed;
}

bool R_ReplacingFile::writeBuffered() {
  if (m_fd < 0) {
    m_failed = true;
    m_errno = EBADF;
  }
  bool ok = !m_failed && writeAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
  return ok;
}

R_ReplacingFile::int_type R_ReplacingFile::overflow(int_type c) {
  if (!writeBuffered()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize R_ReplacingFile::xsputn(char const* data, std::streamsize n) {
  if (n <= 0 || m_failed || m_fd < 0) return 0;
  std::size_t const size = static_cast<std::size_t>(n);
  if (size <= static_cast<std::size_t>(epptr() - pptr())) {
    traits_type::copy(pptr(), data, size);
    pbump(static_cast<int>(size));
    return n;
  }
  // Larger than the space left: write out what is buffered, then the data itself.
  if (!writeBuffered() || !writeAll(data, size)) return 0;
  return n;
}

int R_ReplacingFile::sync() { return writeBuffered() ? 0 : -1; }

bool R_ReplacingFile::commit() {
  if (m_fd < 0) {
    errno = EBADF;
    return false;
  }
  bool ok = writeBuffered();
  // Some file systems cannot synchronise (EINVAL); their data is as safe as they make it.
  if (ok && m_durable && ::fsync(m_fd) != 0 && errno != EINVAL) {
    ok = false;
    m_errno = errno;
  }
  if (ok) {
    int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
      ok = false;
      m_errno = errno;
    }
  }
  if (ok && ::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
    ok = false;
    m_errno = errno;
  }
  if (!ok) {
    int error = m_errno;
    closeAndRemove();
    errno = error;
    return false;
  }
  m_temporary.clear();
  setp(nullptr, nullptr);
  if (m_durable) syncDirectoryOf(m_target);
  return true;
}

void R_ReplacingFile::discard() {
  if (m_temporary.empty()) return;
  int error = errno;
  closeAndRemove();
  errno = error;
}

void R_ReplacingFile::closeAndRemove() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
  m_temporary.clear();
  m_failed = true;
  setp(nullptr, nullptr);
}
