// ReportFile: the file a report is written to (--output). A regular file (or a new one) is written through
// R_ReplacingFile, which puts it in its place only once the whole report is written, so a run that fails leaves the
// previous report exactly as it was and never a partial one. Anything else (a FIFO, a terminal, /dev/stdout) is
// written directly.
#ifndef VELK_TOOLS_ZOX_OUTPUT_REPORTFILE_H
#define VELK_TOOLS_ZOX_OUTPUT_REPORTFILE_H

#include <memory>
#include <string>

#include "output/OutputSink.h"

class R_ReplacingFile;

namespace zox {

class ReportFile {
 public:
  ReportFile();
  ReportFile(ReportFile const&) = delete;
  ReportFile& operator=(ReportFile const&) = delete;
  ~ReportFile();

  // Opens path; false with errno set when it cannot be created.
  bool open(std::string const& path);

  // The sink that writes to the file.
  std::unique_ptr<OutputSink> sink() const;

  // Puts a complete report in the target's place; true when there is nothing to replace. On failure errno says why.
  bool commit();

 private:
  int m_fd = -1;
  std::unique_ptr<R_ReplacingFile> m_replacing;
};

}  // namespace zox

#endif
