// The file a report is written to (see ReportFile.h).
#include "output/ReportFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "reader/R_ReplacingFile.h"

namespace zox {

ReportFile::ReportFile() = default;

ReportFile::~ReportFile() {
  if (m_fd >= 0) ::close(m_fd);
}

bool ReportFile::open(std::string const& path) {
  struct stat st;
  // An existing path that is not a regular file (a FIFO, a terminal, a device) is opened for
  // writing as it is, without creating or truncating it; a missing or regular file goes through
  // R_ReplacingFile.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    m_fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    return m_fd >= 0;
  }
  m_replacing = R_ReplacingFile::open(path);
  return m_replacing != nullptr;
}

std::unique_ptr<OutputSink> ReportFile::sink() const {
  return m_replacing ? std::make_unique<OutputSink>(m_replacing.get()) : std::make_unique<OutputSink>(m_fd);
}

// A direct descriptor has nothing to put in place.
bool ReportFile::commit() { return !m_replacing || m_replacing->commit(); }

}  // namespace zox
