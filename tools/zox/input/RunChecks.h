// RunChecks: the checks of a report's plan that need the loaded results, made after loading and before anything is
// written. Each finds a mistake that would otherwise give a plausible but wrong report:
//
// - an --include pattern that matches none of the run's paths (a typo such as 'scr/**' would report nothing and let
//   a --fail-on-level gate pass). The paths are those of the given sources and of every file the results report,
//   both as the filters see them: relative to the source root when below it, else absolute. A relative source is
//   taken relative to the current directory, "." and ".." steps removed.
// - an --output that is one of the run's inputs (the report would replace it). Files are compared by device and
//   inode with symbolic links followed, so another name for an input (a link, a hard link) is caught too. Only an
//   existing regular file can be such an input: a name that does not exist yet is none, and a FIFO or a device is
//   written to, not replaced.
#ifndef VELK_TOOLS_ZOX_INPUT_RUNCHECKS_H
#define VELK_TOOLS_ZOX_INPUT_RUNCHECKS_H

#include <string>
#include <vector>

#include "input/SourceRoot.h"

namespace zox {

// The patterns that match none of the sources' and reportedFiles' paths as the filters see them (see above), in the
// order given; paths are shown from sourceRoot as in WriterSettings. Stops looking once every pattern has matched.
std::vector<std::string> unmatchedIncludes(std::vector<std::string> const& patterns,
                                           std::vector<std::string> const& sources,
                                           std::vector<std::string> const& reportedFiles,
                                           SourceRoot const& sourceRoot);

// What a report run reads. Empty names are not read; sourcesFrom "-" is standard input.
struct RunInputs {
  std::string sourcesFrom;
  std::string compileCommands;
  std::string messageFile;
  std::string baseline;
  std::string diff;  // --changed-lines or --renames
  std::string outputDir;                                    // where the error files of the sources are
  std::vector<std::string> const* sources = nullptr;        // their error files, and themselves (source text)
  std::vector<std::string> const* reportedFiles = nullptr;  // source text too (headers among them)
};

// When output is the same file as one of inputs (see above), that input as a phrase for a message ("the error file
// 'out/a.c.err' of 'a.c'"); else "". Looks at each input with one stat(), and only when output is an existing
// regular file.
std::string inputSameAsOutput(std::string const& output, RunInputs const& inputs);

}  // namespace zox

#endif
