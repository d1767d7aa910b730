// Helpers shared by the unit tests: a temporary directory removed at scope exit, an environment variable set for
// one scope and restored afterwards, capture of std::cerr / std::cout, small file helpers and a file whose size
// reads as 0.
#ifndef VELK_TESTS_SUPPORT_TESTSUPPORT_H
#define VELK_TESTS_SUPPORT_TESTSUPPORT_H

#include <iosfwd>
#include <sstream>
#include <string>

namespace velktest {

// A fresh directory under $TMPDIR (or /tmp); removed with its contents by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return m_path; }
  // path() + "/" + name.
  std::string file(const std::string& name) const;
  // Writes bytes to path() + "/" + name (creating parent folders) and returns that path.
  std::string write(const std::string& name, const std::string& bytes) const;

 private:
  std::string m_path;
};

// Sets (or, with unset = true, removes) an environment variable until the end of the scope.
class EnvGuard {
 public:
  EnvGuard(const std::string& name, const std::string& value);
  explicit EnvGuard(const std::string& name);  // unsets
  ~EnvGuard();
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  std::string m_name;
  bool m_hadValue;
  std::string m_oldValue;
};

// Redirects the stream buffer of a standard stream (std::cerr, std::cout) into a string until destruction.
class StreamCapture {
 public:
  explicit StreamCapture(std::ostream& stream);
  ~StreamCapture();
  StreamCapture(const StreamCapture&) = delete;
  StreamCapture& operator=(const StreamCapture&) = delete;

  std::string text() const { return m_buffer.str(); }

 private:
  std::ostream& m_stream;
  std::ostringstream m_buffer;  // declared before m_old: the constructor hands it to the stream first
  std::streambuf* m_old;
};

// The whole content of a file, or an empty string when it cannot be read.
std::string readFile(const std::string& path);

// What a shell command left: its exit status (-1 when it did not exit normally) and what it wrote.
struct CommandRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs command with /bin/sh. Its standard output is collected unless stdoutRedirection gives another (such as
// ">/dev/full" or ">&-"); its standard error is always collected.
CommandRun runCommand(const std::string& command, const std::string& stdoutRedirection = "");

// A 64 KB memory file system mounted on a fresh folder for the scope, where the system permits it (as root), so that
// a test can fill a disk.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& mountPoint);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return m_mounted; }
  std::string file(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
  bool m_mounted;
};

// A file whose size the system reports as 0 although it holds bytes, as files under /proc do: the environment of a
// child process (/proc/<pid>/environ), which the process gets as exactly `bytes`. The bytes must end in a NUL byte,
// and no run between two NUL bytes may be longer than 128 KiB (the system's bound on one environment string). The
// process lives until the destructor.
class ZeroSizeFile {
 public:
  explicit ZeroSizeFile(const std::string& bytes);
  ~ZeroSizeFile();
  ZeroSizeFile(const ZeroSizeFile&) = delete;
  ZeroSizeFile& operator=(const ZeroSizeFile&) = delete;

  // False when the system gave no such file (no /proc, or the process did not start); tests skip then.
  bool ready() const { return m_ready; }
  const std::string& path() const { return m_path; }

 private:
  int m_pid;
  std::string m_path;
  bool m_ready;
};

}  // namespace velktest

#endif
