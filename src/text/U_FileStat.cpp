// Path operations on byte-string paths; see U_FileStat.h for the contract.
#include "text/U_FileStat.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#if defined(__linux__) && defined(SYS_openat2) && __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
// Set only where the headers declare both the openat2 system-call number and its request
// structure, so isResolvedDirectory can issue the call directly through syscall.
#define VELK_HAVE_OPENAT2 1
#endif

namespace {

// p without one trailing '/', except when p is a single character.
std::string stripOneTrailingSlash(std::string const& p) {
  // Example: "a/b/" becomes "a/b", "a//" becomes "a/" because only one slash goes, and "/" stays
  // "/" so the root keeps its form.
  if (p.size() > 1 && p.back() == '/') return p.substr(0, p.size() - 1);
  return p;
}

// Position of the last '.' of p's last component, or npos.
std::string::size_type extensionDot(std::string const& p) {
  std::string::size_type dot = p.rfind('.');
  if (dot == std::string::npos) return dot;
  std::string::size_type slash = p.rfind('/');
  // A '.' before the last '/' belongs to a directory: "dir.v/file" gives npos, while
  // "dir/file.tar.gz" gives the dot before "gz"; a leading dot as in ".hidden" still counts.
  if (slash != std::string::npos && dot < slash) return std::string::npos;
  return dot;
}

bool endsWith(std::string const& p, char const* suffix) {
  std::size_t n = std::strlen(suffix);
  // The length test comes first, so p.size() - n is never computed for a suffix longer than p.
  return p.size() >= n && p.compare(p.size() - n, n, suffix) == 0;
}

// The system's resolution of path, or false when it fails.
bool resolve(std::string const& path, std::string& out) {
  U_String resolved;
  // Going through resolvePath lets the openat2 shortcut apply here too; out is left untouched on
  // failure.
  if (!U_FileStat::resolvePath(path, resolved)) return false;
  out = resolved;
  return true;
}

// True when p is in the form realpath gives: absolute, no component empty, "." or "..", so no trailing '/' (except
// for "/" itself), and no NUL byte (the system would see the text only up to it).
bool inResolvedForm(std::string const& p) {
  if (p.empty() || p[0] != '/' || p.find('\0') != std::string::npos) return false;
  if (p.size() == 1) return true;
  // Walks the components after the leading '/': an empty one, "." or ".." rejects p. Example:
  // "/usr/lib" passes, "/usr/./lib" fails at ".", "/usr/" fails at its empty last component.
  std::size_t start = 1;
  for (;;) {
    std::size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    std::size_t length = end - start;
    if (length == 0) return false;
    if (p[start] == '.' && (length == 1 || (length == 2 && p[start + 1] == '.'))) return false;
    if (end == p.size()) return true;
    start = end + 1;
  }
}

// True when the system confirms that p, in resolved form, names a directory reached without any symbolic link:
// then realpath would give p itself. False when it does not or cannot tell.
bool isResolvedDirectory(std::string const& p) {
#ifdef VELK_HAVE_OPENAT2
  // Shared by every call and thread; once one call is refused, later calls skip the system call
  // and fall back to realpath. Relaxed order is enough because the flag guards no other data.
  static std::atomic<bool> unavailable(false);
  if (unavailable.load(std::memory_order_relaxed) || !inResolvedForm(p)) return false;
  struct open_how how;
  std::memset(&how, 0, sizeof how);
  // O_PATH takes only a reference without reading the directory, O_DIRECTORY fails on anything
  // else, and RESOLVE_NO_SYMLINKS fails on any link on the way, so success means realpath would
  // give p unchanged.
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS;
  // errno is restored on both paths so the probe leaves the caller's errno as it found it.
  int saved = errno;
  long fd = ::syscall(SYS_openat2, AT_FDCWD, p.c_str(), &how, sizeof how);
  if (fd < 0) {
    // An older kernel, one that does not know the request, or a sandbox that refuses the call: stop asking.
    if (errno == ENOSYS || errno == EPERM || errno == EINVAL || errno == E2BIG) {
      unavailable.store(true, std::memory_order_relaxed);
    }
    errno = saved;
    return false;
  }
  ::close(static_cast<int>(fd));
  errno = saved;
  return true;
#else
  (void)p;
  // Without openat2 every path goes through realpath.
  return false;
#endif
}

}  // namespace

bool U_FileStat::isValidDirSep(char c) { return c == '/'; }

bool U_FileStat::isAbsolute(U_String const& p) { return !p.empty() && p[0] == '/'; }

bool U_FileStat::isDirectoryStr(U_String const& p) {
  if (p.empty()) return false;
  // Only the text counts: "src/", "." and "a/.." qualify; "a/b" does not, even when it names a
  // directory.
  return p.back() == '/' || p == "." || endsWith(p, "..") || endsWith(p, "/.");
}

bool U_FileStat::hasDirectory(U_String const& p) { return p.find('/') != std::string::npos; }

U_String U_FileStat::getDirectory(U_String const& p) {
  std::string s = stripOneTrailingSlash(p);
  std::string::size_type slash = s.rfind('/');
  // Example: "file.v" gives ".", "/file" gives "/", and "a/b/" gives "a" once its trailing slash
  // is dropped.
  if (slash == std::string::npos) return U_String(".");
  if (slash == 0) return U_String("/");
  return U_String(s.substr(0, slash));
}

U_String U_FileStat::getFilename(U_String const& p) {
  std::string s = stripOneTrailingSlash(p);
  std::string::size_type slash = s.rfind('/');
  // Example: "a/b.v" gives "b.v", "a/b/" gives "b", and "name" without a slash gives itself.
  if (slash == std::string::npos) return U_String(s);
  return U_String(s.substr(slash + 1));
}

U_String U_FileStat::remExt(U_String const& p) {
  std::string::size_type dot = extensionDot(p);
  // Example: "dir/x.tar.gz" gives "dir/x.tar"; "dir.v/x" is returned whole.
  if (dot == std::string::npos) return p;
  return U_String(p.substr(0, dot));
}

U_String U_FileStat::getExt(U_String const& p) {
  std::string::size_type dot = extensionDot(p);
  if (dot == std::string::npos) return U_String("");
  return U_String(p.substr(dot + 1));
}

U_String U_FileStat::getBasename(U_String const& p) { return remExt(getFilename(p)); }

U_String U_FileStat::addExt(U_String const& p, U_String const& ext) {
  std::string result = p;
  // Example: ("a","v"), ("a",".v") and ("a.","v") all give "a.v" with no doubled dot; an empty ext
  // leaves p.
  if (!ext.empty() && ext[0] != '.' && (p.empty() || p.back() != '.')) result += '.';
  result += ext;
  return U_String(result);
}

U_String U_FileStat::join(U_String const& dir, U_String const& name) {
  if (name.empty()) return dir;
  if (dir.empty() || dir == "." || dir == "./") return name;
  std::string result = dir;
  // A '/' is added only when dir lacks one, so "a" and "a/" both give "a/name" and "/" gives
  // "/name".
  if (result.back() != '/') result += '/';
  result += name;
  return U_String(result);
}

U_String U_FileStat::joinDirectories(U_String const& dir, U_String const& name) {
  // Example: ("src", "/usr/x") gives "/usr/x", where join would give "src//usr/x".
  if (isAbsolute(name)) return name;
  return join(dir, name);
}

U_String U_FileStat::getNormalisedFilename(U_String const& p) { return p; }

U_String U_FileStat::getOSDependentFilename(U_String const& p) { return p; }

bool U_FileStat::isLessThan(U_String const& a, U_String const& b) {
  // Lengths decide first, so "z" sorts before "aa", unlike plain string order.
  if (a.size() != b.size()) return a.size() < b.size();
  return a.compare(b) < 0;
}

bool U_FileStat::isEqualTo(U_String const& a, U_String const& b) {
  if (a.size() != b.size()) return false;
  // Bytes are compared from the last to the first; any difference returns false.
  for (std::size_t i = a.size(); i > 0; --i) {
    if (a[i - 1] != b[i - 1]) return false;
  }
  return true;
}

bool U_FileStat::beginsWith(U_String const& prefix, U_String const& p) {
  return prefix.size() <= p.size() && isEqualTo(prefix, U_String(p.substr(0, prefix.size())));
}

U_String U_FileStat::createSharedLibraryName(U_String const& name) {
  return addExt(U_String("lib" + std::string(name)), U_String("so"));
}

bool U_FileStat::exists(U_String const& p) { return ::access(p.c_str(), F_OK) == 0; }

bool U_FileStat::canRead(U_String const& p) { return ::access(p.c_str(), R_OK) == 0; }

bool U_FileStat::isRegularFile(U_String const& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool U_FileStat::isDirectory(U_String const& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

U_String U_FileStat::getCurrentDir() {
  // Start with the customary 4096 bytes and grow for deeper working directories.
  std::string buffer(4096, '\0');
  // ERANGE means the buffer is too short: it doubles from 4096 up to 1 MiB; past that, or on any
  // other error, "" is returned.
  while (::getcwd(&buffer[0], buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() >= (1u << 20)) return U_String("");
    buffer.resize(buffer.size() * 2);
  }
  // c_str cuts the text at the NUL getcwd wrote, dropping the unused rest of the buffer.
  return getNormalisedFilename(U_String(buffer.c_str()));
}

void U_FileStat::setCurrentDir(U_String const&) {}

bool U_FileStat::resolvePath(U_String const& p, U_String& resolved) {
  if (isResolvedDirectory(p)) {
    resolved = p;
    return true;
  }
  // With a null buffer realpath allocates the result with malloc; the unique_ptr frees it on every
  // path, and on failure resolved is left as it was.
  std::unique_ptr<char, decltype(&::free)> result(::realpath(p.c_str(), nullptr), &::free);
  if (!result) return false;
  resolved = result.get();
  return true;
}

U_String U_FileStat::getRealPath(U_String const& p) {
  std::string resolved;
  if (isDirectory(p)) {
    if (exists(p) && resolve(p, resolved)) return getNormalisedFilename(U_String(resolved));
    return p;
  }
  // Example: if "lnk" resolves to "/data/real", "lnk/f.v" gives "/data/real/f.v" even when f.v is
  // absent; a bare "f.v" resolves "." to the working directory.
  U_String dir = getDirectory(p);
  U_String name = getFilename(p);
  if (exists(dir) && resolve(dir, resolved)) return join(getNormalisedFilename(U_String(resolved)), name);
  return p;
}

U_String U_FileStat::getExecutable() {
  std::string buffer(4096, '\0');
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", &buffer[0], buffer.size());
    if (n < 0) return U_String("");
    // readlink writes no terminator; a count below the buffer size proves the whole target fit,
    // and resize trims to exactly that text.
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return getNormalisedFilename(U_String(buffer));
    }
    // The link text may have been cut: try again with more room.
    if (buffer.size() >= (1u << 20)) return U_String("");
    // Doubles up to 1 MiB as in getCurrentDir; a longer target gives "".
    buffer.resize(buffer.size() * 2);
  }
}

U_String U_FileStat::getExecutableDir() {
  U_String exe = getExecutable();
  // Without this test getDirectory("") would give "." rather than "".
  if (exe.empty()) return exe;
  return getDirectory(exe);
}

U_String U_FileStat::searchEnvPaths(char const* list, U_String const& name) {
  if (list == nullptr) return U_String("");
  std::string dirs(list);
  std::string::size_type start = 0;
  for (;;) {
    // Example: "/a::/b" tries "/a/name", then "name" itself for the empty element, then "/b/name".
    std::string::size_type colon = dirs.find(':', start);
    std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    U_String candidate = join(U_String(dir), name);
    // canRead alone would accept a directory; isRegularFile keeps only files.
    if (canRead(candidate) && isRegularFile(candidate)) return candidate;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return U_String("");
}

bool U_FileStat::listDirectory(U_String const& dir, std::vector<U_String>& out) {
  DIR* d = ::opendir(dir.c_str());
  // When opendir fails, out is left untouched.
  if (d == nullptr) return false;
  while (struct dirent* entry = ::readdir(d)) out.push_back(U_String(entry->d_name));
  ::closedir(d);
  return true;
}
