#include "support/TestSupport.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

namespace velktest {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/velktest.XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create temporary directory");
  m_path = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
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
  std::string const full = "{ " + command + "\n} " + out + " 2>'" + temp.file("err") + "'";
  int const raw = std::system(full.c_str());
  CommandRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = readFile(temp.file("out"));
  run.err = readFile(temp.file("err"));
  return run;
}

SmallDisk::SmallDisk(const std::string& mountPoint) : m_path(mountPoint) {
  ::mkdir(m_path.c_str(), 0755);
  m_mounted = ::mount("tmpfs", m_path.c_str(), "tmpfs", 0, "size=64k") == 0;
}

SmallDisk::~SmallDisk() {
  if (m_mounted) ::umount2(m_path.c_str(), MNT_DETACH);
}

}  // namespace velktest
