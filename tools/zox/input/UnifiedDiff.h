// UnifiedDiff: the files and lines a change touches, read from a unified diff (`git diff -U0 BASE`, `diff -u`).
//
// Of every file the diff names it keeps the path on each side and the line ranges of the new side that the change
// added or changed (the '+' lines of its hunks), and of the old side those it removed or changed (the '-' lines).
// Paths: a file's old and new path come from its "rename from"/"rename to" lines, else from its "---"/"+++" pair;
// git's "a/" and "b/" prefixes are removed ("a/" on the old side, "b/" on the new), "/dev/null" is an absent side
// (a new or a deleted file), a path in double quotes is unquoted with git's escapes (\a \b \t \n \v \f \r \" \\ and
// three octal digits for any byte), and an unquoted path ends at a tab (diff's time stamp follows it). A file named
// only by its "diff --git a/OLD b/NEW" line (a pure rename, a mode change, a binary file) has no lines, and its paths
// come from its rename lines. Lines outside the files' headers and hunks (a commit message, "Only in" lines, "index"
// lines) are skipped.
//
// Errors name the line (from 1): a hunk header that is not "@@ -A[,B] +C[,D] @@", a number beyond 2^31 - 1, a
// hunk before any file header, a "+++" line without its "---" line, a hunk line that does not start with ' ', '-',
// '+' or '\', a hunk that ends before its counts are reached, a quoted path with a bad escape or no closing quote,
// and a non-empty input in which no file header was found (it is not a diff). An empty input is a diff of nothing.
#ifndef VELK_TOOLS_ZOX_INPUT_UNIFIEDDIFF_H
#define VELK_TOOLS_ZOX_INPUT_UNIFIEDDIFF_H

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zox {

// Lines first to last (from 1, inclusive).
struct LineRange {
  int first = 0;
  int last = 0;
  bool operator==(LineRange const& other) const { return first == other.first && last == other.last; }
};

struct DiffFile {
  std::string oldPath;             // empty for a new file ("/dev/null")
  std::string newPath;             // empty for a deleted file
  bool renamed = false;            // "rename from"/"rename to", or a "---"/"+++" pair of two different paths
  std::vector<LineRange> added;    // new side, sorted, not overlapping, adjacent ones joined
  std::vector<LineRange> removed;  // old side, the same
};

class UnifiedDiff {
 public:
  // The largest diff read: far beyond the diff of any change a pipeline gates on, small enough to hold.
  static constexpr std::size_t kMaxBytes = std::size_t(1) << 30;

  // Reads the diff in text. Returns false with "line N: what is wrong" in error.
  bool parse(std::string const& text, std::string& error);

  // Reads the diff in file ("-": standard input; a named file must be a regular file, read within kMaxBytes).
  // Returns false with the reason in error ("line N: ..." for a malformed diff).
  bool read(std::string const& file, std::string& error);

  std::vector<DiffFile> const& files() const { return m_files; }

  // Old path -> new path of every renamed file.
  std::map<std::string, std::string> const& renames() const { return m_renames; }

  // True when line of the new side of path was added or changed.
  bool added(std::string const& newPath, int line) const;
  // True when line of the old side of path was removed or changed.
  bool removed(std::string const& oldPath, int line) const;

 private:
  std::vector<DiffFile> m_files;
  std::map<std::string, std::string> m_renames;
  std::map<std::string, std::size_t> m_byNewPath;  // index into m_files
  std::map<std::string, std::size_t> m_byOldPath;
};

// Unquotes a path of a diff header: a quoted one by git's escapes; an unquoted one up to its first tab. Returns false
// with the reason when a quoted path has a bad escape or no closing quote.
bool unquoteDiffPath(std::string const& text, std::string& path, std::string& error);

}  // namespace zox

#endif
