/*
 * Implements the shared test helpers with POSIX calls and the standard library. Each RAII helper's
 * destructor undoes what its constructor did: it removes the directory, restores the variable or
 * stream buffer, unmounts the disk or kills the child. runCommand wraps a shell command in braces,
 * redirects both outputs into files of a TempDir and reads them back. ZeroSizeFile spawns a
 * sleeping child whose environment is exactly the given bytes, then polls until /proc shows those
 * bytes under a reported size of 0.
 */
#include "support/TestSupport.h"

#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <vector>

namespace velktest {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp. mkdtemp rewrites the six X characters in place,
  // which is why the writable pattern.data() is passed.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/velktest.XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create temporary directory");
  m_path = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::file(const std::string& name) const { return m_path + "/" + name; }

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
  std::string p = file(name);
  std::filesystem::create_directories(std::filesystem::path(p).parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return p;
}

EnvGuard::EnvGuard(const std::string& name, const std::string& value) : m_name(name) {
  const char* old = std::getenv(name.c_str());
  m_hadValue = old != nullptr;
  if (old) m_oldValue = old;
  // The third argument 1 overwrites any existing value.
  setenv(name.c_str(), value.c_str(), 1);
}

EnvGuard::EnvGuard(const std::string& name) : m_name(name) {
  const char* old = std::getenv(name.c_str());
  m_hadValue = old != nullptr;
  if (old) m_oldValue = old;
  unsetenv(name.c_str());
}

EnvGuard::~EnvGuard() {
  if (m_hadValue)
    setenv(m_name.c_str(), m_oldValue.c_str(), 1);
  else
    unsetenv(m_name.c_str());
}

StreamCapture::StreamCapture(std::ostream& stream) : m_stream(stream), m_old(stream.rdbuf(m_buffer.rdbuf())) {}

StreamCapture::~StreamCapture() { m_stream.rdbuf(m_old); }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CommandRun runCommand(const std::string& command, const std::string& stdoutRedirection) {
  TempDir temp;
  std::string const out = stdoutRedirection.empty() ? ">'" + temp.file("out") + "'" : stdoutRedirection;
  // The newline before the closing brace ends the command even when it ends in a # comment or has
  // no semicolon, so the redirections apply to the whole group.
  std::string const full = "{ " + command + "\n} " + out + " 2>'" + temp.file("err") + "'";
  int const raw = std::system(full.c_str());
  CommandRun run;
  // A command ended by a signal reports -1 instead of an exit code.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = readFile(temp.file("out"));
  run.err = readFile(temp.file("err"));
  return run;
}

SmallDisk::SmallDisk(const std::string& mountPoint) : m_path(mountPoint) {
  ::mkdir(m_path.c_str(), 0755);
  // Mounting needs privilege. When it fails, m_mounted stays false and the folder stays an
  // ordinary directory, so tests check mounted() before relying on the 64 KB limit.
  m_mounted = ::mount("tmpfs", m_path.c_str(), "tmpfs", 0, "size=64k") == 0;
}

SmallDisk::~SmallDisk() {
  if (m_mounted) ::umount2(m_path.c_str(), MNT_DETACH);
}

ZeroSizeFile::ZeroSizeFile(const std::string& bytes) : m_pid(-1), m_ready(false) {
  if (bytes.empty() || bytes.back() != '\0') throw std::invalid_argument("ZeroSizeFile: the bytes must end in a NUL");
  // Each environment string is a run of bytes ended by a NUL, so the strings laid end to end are the bytes.
  std::vector<std::string> strings;
  std::string::size_type start = 0;
  // Splits at each NUL: "A=1\0B\0" gives "A=1" and "B". The required trailing NUL leaves no bytes
  // after the last split.
  for (std::string::size_type end = bytes.find('\0'); end != std::string::npos; end = bytes.find('\0', start)) {
    strings.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  std::vector<char*> envp;
  // envp points into strings, which must stay alive until posix_spawn has used them.
  for (std::string& s : strings) envp.push_back(&s[0]);
  envp.push_back(nullptr);
  char sleepName[] = "sleep";
  char duration[] = "600";
  char* argv[] = {sleepName, duration, nullptr};
  pid_t pid = -1;
  // If the spawn fails, m_pid stays -1 and m_ready stays false, so ready() reports no file and the
  // destructor does nothing.
  if (::posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, argv, envp.data()) != 0) return;
  m_pid = pid;
  m_path = "/proc/" + std::to_string(pid) + "/environ";
  // Until the child has replaced its image, the file shows the environment it inherited.
  for (int attempt = 0; attempt < 500 && !m_ready; ++attempt) {
    struct stat st;
    // Ready needs a regular file, a reported size of 0 and content equal to bytes. It is polled up
    // to 500 times with 10 ms between tries, about 5 seconds in all.
    m_ready = ::stat(m_path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 && readFile(m_path) == bytes;
    if (!m_ready) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

ZeroSizeFile::~ZeroSizeFile() {
  // Only a started child is killed. waitpid then reaps it so that no zombie process remains.
  if (m_pid <= 0) return;
  ::kill(m_pid, SIGKILL);
  int status = 0;
  ::waitpid(m_pid, &status, 0);
}

}  // namespace velktest
