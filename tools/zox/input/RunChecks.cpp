// Checks of a report's plan after loading (see RunChecks.h).
#include "input/RunChecks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstddef>

#include "input/CompileCommands.h"
#include "model/Filters.h"
#include "model/Report.h"

namespace zox {

// Each path is offered to every pattern not yet matched, so one path may satisfy several patterns;
// the sources come first, then the reported files, and both loops stop once no pattern is left.
std::vector<std::string> unmatchedIncludes(std::vector<std::string> const& patterns,
                                           std::vector<std::string> const& sources,
                                           std::vector<std::string> const& reportedFiles,
                                           SourceRoot const& sourceRoot) {
  // One flag per pattern, and left counts the flags still clear, so the early stops need no scan.
  std::vector<char> matched(patterns.size(), 0);
  std::size_t left = patterns.size();
  auto const offer = [&](std::string const& shownPath) {
    for (std::size_t i = 0; i < patterns.size(); ++i) {
      if (!matched[i] && globMatch(patterns[i], shownPath)) {
        matched[i] = 1;
        --left;
      }
    }
  };
  // When getcwd fails, cwd is empty and a relative source is normalised and offered without a
  // directory in front.
  char buffer[PATH_MAX];
  std::string const cwd = ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
  for (std::string const& source : sources) {
    if (left == 0) break;
    bool const relative = source.empty() || source.front() != '/';
    // With cwd "/home/u", the source "src/../a.c" becomes "/home/u/src/../a.c", which
    // normalisePath reduces to "/home/u/a.c" before the root is taken off.
    std::string const absolute = relative && !cwd.empty() ? cwd + "/" + source : source;
    offer(sourceRoot.shown(normalisePath(absolute)));
  }
  // Reported paths are offered as recorded, with no current directory put in front.
  for (std::string const& path : reportedFiles) {
    if (left == 0) break;
    // The records without a location are listed under an empty path; they belong to no file.
    if (!path.empty()) offer(sourceRoot.shown(path));
  }
  std::vector<std::string> unmatched;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    if (!matched[i]) unmatched.push_back(patterns[i]);
  }
  return unmatched;
}

namespace {

// The file a name leads to, links followed: whether it is the same as a given one.
class FileIdentity {
 public:
  // The identity of the regular file path leads to; none() when there is none.
  explicit FileIdentity(std::string const& path) {
    // stat() follows symbolic links, so a link to an input yields the input's own device and
    // inode; anything but a regular file leaves the identity unknown.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) set(st);
  }

  bool none() const { return !m_known; }

  // An empty name is an input that is not read, so it never matches.
  bool sameAs(std::string const& path) const {
    struct stat st;
    return m_known && !path.empty() && ::stat(path.c_str(), &st) == 0 && same(st);
  }
  // Compares against what a descriptor is open on, which catches standard input redirected from
  // the output file.
  bool sameAsDescriptor(int fd) const {
    struct stat st;
    return m_known && ::fstat(fd, &st) == 0 && same(st);
  }

 private:
  void set(struct stat const& st) {
    m_device = st.st_dev;
    m_inode = st.st_ino;
    m_known = true;
  }
  // Inode numbers are unique only within one device, so both must agree.
  bool same(struct stat const& st) const { return st.st_dev == m_device && st.st_ino == m_inode; }

  bool m_known = false;
  dev_t m_device = 0;
  ino_t m_inode = 0;
};

std::string quoted(std::string const& text) { return "'" + text + "'"; }

}  // namespace

// The first input found to be the output decides the phrase; for each source, its error file is
// asked about before the source itself.
std::string inputSameAsOutput(std::string const& output, RunInputs const& inputs) {
  FileIdentity const target(output);
  if (target.none()) return "";
  if (inputs.sourcesFrom == "-") {
    if (target.sameAsDescriptor(STDIN_FILENO)) return "the source list read from standard input";
  } else if (target.sameAs(inputs.sourcesFrom)) {
    return "the source list " + quoted(inputs.sourcesFrom);
  }
  if (target.sameAs(inputs.compileCommands)) return "the compilation database " + quoted(inputs.compileCommands);
  if (target.sameAs(inputs.messageFile)) return "the message file " + quoted(inputs.messageFile);
  if (target.sameAs(inputs.baseline)) return "the baseline " + quoted(inputs.baseline);
  if (target.sameAs(inputs.diff)) return "the diff " + quoted(inputs.diff);
  if (inputs.sources) {
    for (std::string const& source : *inputs.sources) {
      std::string const errorFile = errorFileFor(inputs.outputDir, source);
      if (target.sameAs(errorFile)) return "the error file " + quoted(errorFile) + " of " + quoted(source);
      if (target.sameAs(source)) return "the source file " + quoted(source);
    }
  }
  if (inputs.reportedFiles) {
    for (std::string const& file : *inputs.reportedFiles) {
      if (target.sameAs(file)) return "the reported file " + quoted(file);
    }
  }
  return "";
}

}  // namespace zox
