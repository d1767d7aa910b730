// Reading a unified diff (see UnifiedDiff.h).
#include "input/UnifiedDiff.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "api/ZOXFiles.h"

namespace zox {

namespace {

// A text shorter than prefix compares unequal, so the result is false rather than a read out of
// range.
bool startsWith(std::string const& text, char const* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string lineLabel(std::size_t number) { return "line " + std::to_string(number) + ": "; }

// A decimal number of at most 2^31 - 1 at text[at...]; advances at. False when there is no digit or it is larger.
bool parseNumber(std::string const& text, std::size_t& at, int& value, bool& tooLarge) {
  // The value is checked after every digit, so the long long never overflows: "2147483648" sets
  // tooLarge and fails, while leading zeros are accepted.
  std::size_t const start = at;
  long long number = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    number = number * 10 + (text[at] - '0');
    if (number > INT_MAX) {
      tooLarge = true;
      return false;
    }
    ++at;
  }
  value = static_cast<int>(number);
  return at > start;
}

// Parses "-A[,B] +C[,D] @@" after the leading "@@ ". B and D default to 1.
bool parseHunkHeader(std::string const& line, int& oldStart, int& oldCount, int& newStart, int& newCount,
                     std::string& error) {
  // Parsing starts after "@@ ", and a range without a comma counts one line, so "@@ -5 +7,0 @@"
  // gives old 5 and 1, new 7 and 0.
  std::size_t at = 3;
  bool tooLarge = false;
  auto const range = [&](char sign, int& start, int& count) {
    if (at >= line.size() || line[at] != sign) return false;
    ++at;
    if (!parseNumber(line, at, start, tooLarge)) return false;
    count = 1;
    if (at < line.size() && line[at] == ',') {
      ++at;
      if (!parseNumber(line, at, count, tooLarge)) return false;
    }
    return true;
  };
  bool const ok = range('-', oldStart, oldCount) && at < line.size() && line[at++] == ' ' &&
                  range('+', newStart, newCount) && line.compare(at, 3, " @@") == 0;
  if (!ok) {
    error = tooLarge ? "a line number or count of the hunk header is larger than 2147483647"
                     : "'" + line.substr(0, 80) + "' is not a hunk header of the form '@@ -A,B +C,D @@'";
    return false;
  }
  // Rejects start + count above INT_MAX, so the line counters that run from start up to start +
  // count never overflow.
  if ((oldCount > 0 && oldStart > INT_MAX - oldCount) || (newCount > 0 && newStart > INT_MAX - newCount)) {
    error = "the hunk header's lines reach beyond line 2147483647";
    return false;
  }
  return true;
}

// Appends line to ranges, joining it to the last range when adjacent.
void addLine(std::vector<LineRange>& ranges, int line) {
  // Hunk lines arrive in rising order, so adding 4, 5, 6 and then 8 gives {4,6} and {8,8}.
  if (!ranges.empty() && ranges.back().last + 1 == line) {
    ranges.back().last = line;
  } else {
    ranges.push_back({line, line});
  }
}

// Sorts ranges and joins those that overlap or touch.
void normalise(std::vector<LineRange>& ranges) {
  std::sort(ranges.begin(), ranges.end(), [](LineRange const& a, LineRange const& b) {
    return a.first < b.first || (a.first == b.first && a.last < b.last);
  });
  std::vector<LineRange> joined;
  for (LineRange const& range : ranges) {
    // The comparison is done in long long so that last + 1 cannot overflow at INT_MAX; {1,3},
    // {4,6} and {5,9} join into {1,9}.
    if (!joined.empty() && static_cast<long long>(range.first) <= static_cast<long long>(joined.back().last) + 1) {
      joined.back().last = std::max(joined.back().last, range.last);
    } else {
      joined.push_back(range);
    }
  }
  ranges = std::move(joined);
}

bool inRanges(std::vector<LineRange> const& ranges, int line) {
  auto const after = std::upper_bound(ranges.begin(), ranges.end(), line,
                                      [](int value, LineRange const& range) { return value < range.first; });
  return after != ranges.begin() && std::prev(after)->last >= line;
}

// The path of a "---" or "+++" line (after its four characters), without the given prefix; empty for /dev/null.
bool headerPath(std::string const& text, char const* prefix, std::string& path, std::string& error) {
  // The prefix is removed once, and only when present; a path without it is kept whole.
  if (!unquoteDiffPath(text, path, error)) return false;
  if (path == "/dev/null") {
    path.clear();
  } else if (startsWith(path, prefix)) {
    path.erase(0, std::strlen(prefix));
  }
  return true;
}

}  // namespace

// An unquoted path ends at the first tab; a quoted one runs to its closing quote with C-style
// escapes resolved.
bool unquoteDiffPath(std::string const& text, std::string& path, std::string& error) {
  path.clear();
  if (text.empty() || text.front() != '"') {
    path = text.substr(0, text.find('\t'));
    return true;
  }
  for (std::size_t i = 1; i < text.size(); ++i) {
    char const c = text[i];
    if (c == '"') return true;
    if (c != '\\') {
      path += c;
      continue;
    }
    // A backslash that ends the text falls through to the missing-quote error.
    if (++i >= text.size()) break;
    char const e = text[i];
    // Pairs of an escape letter and the character it stands for, scanned two characters at a time.
    static char const kNamed[] = "a\ab\bt\tn\nv\vf\fr\r\"\"\\\\";
    char const* named = nullptr;
    for (char const* p = kNamed; *p; p += 2) {
      if (*p == e) named = p;
    }
    if (named) {
      path += named[1];
    } else if (e >= '0' && e <= '3' && i + 2 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7' &&
               text[i + 2] >= '0' && text[i + 2] <= '7') {
      // An octal escape takes exactly three digits, the first 0 to 3, so the byte stays within
      // 255: "\101" gives 65.
      path += static_cast<char>((e - '0') * 64 + (text[i + 1] - '0') * 8 + (text[i + 2] - '0'));
      i += 2;
    } else {
      error = "the quoted path " + text.substr(0, 80) + " has an unknown escape '\\" + std::string(1, e) + "'";
      return false;
    }
  }
  error = "the quoted path " + text.substr(0, 80) + " has no closing quote";
  return false;
}

// Clears all earlier results, so a second call starts afresh.
bool UnifiedDiff::parse(std::string const& text, std::string& error) {
  m_files.clear();
  m_renames.clear();
  m_byNewPath.clear();
  m_byOldPath.clear();

  std::vector<std::string> lines;
  // Splitting on '\n' leaves no empty last line for text that ends in a line feed; a carriage
  // return before the feed is dropped.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    if (!lines.back().empty() && lines.back().back() == '\r') lines.back().pop_back();
    at = end + 1;
  }

  bool inGitHeader = false;  // after "diff --git", before the file's first hunk
  bool haveFile = false;     // the last file may take hunks (it had a "---"/"+++" pair)
  bool sawHeader = false;
  bool sawText = false;
  std::size_t hunkLine = 0;
  int oldLeft = 0;
  int newLeft = 0;
  int oldLine = 0;
  int newLine = 0;
  bool afterHunkLine = false;  // a "\ No newline" marker may follow
  std::string renameFrom;
  std::string renameTo;
  bool copied = false;  // "copy from"/"copy to": the old file stays, so its "---"/"+++" pair is no rename

  auto const startFile = [this]() { m_files.emplace_back(); };
  auto const applyRename = [&]() {
    if (m_files.empty() || renameFrom.empty() || renameTo.empty()) return;
    m_files.back().oldPath = renameFrom;
    m_files.back().newPath = renameTo;
    m_files.back().renamed = renameFrom != renameTo;
  };

  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string const& line = lines[i];
    std::size_t const number = i + 1;
    // Inside a hunk, lines are taken by the remaining counts: a context line uses one of each, '-'
    // one old, '+' one new, an empty line counts as context and a '\' marker uses none. Anything
    // else, or a line a side has no room for, ends the hunk early.
    if (oldLeft > 0 || newLeft > 0) {
      char const c = line.empty() ? ' ' : line[0];
      bool ok = true;
      if (c == ' ') {
        ok = oldLeft > 0 && newLeft > 0;
        if (ok) {
          --oldLeft;
          --newLeft;
          ++oldLine;
          ++newLine;
        }
      } else if (c == '-') {
        ok = oldLeft > 0;
        if (ok) {
          --oldLeft;
          // The removed line gets the current old number, which then moves on; added lines do the
          // same with the new number.
          addLine(m_files.back().removed, oldLine++);
        }
      } else if (c == '+') {
        ok = newLeft > 0;
        if (ok) {
          --newLeft;
          addLine(m_files.back().added, newLine++);
        }
      } else if (c != '\\') {
        ok = false;
      }
      if (!ok) {
        error = lineLabel(number) + "the hunk of line " + std::to_string(hunkLine) +
                " ends early: " + std::to_string(oldLeft) + " old and " + std::to_string(newLeft) +
                " new lines were still to come, and this line is not one of them";
        return false;
      }
      afterHunkLine = true;
      continue;
    }
    if (afterHunkLine && startsWith(line, "\\")) continue;
    afterHunkLine = false;
    // Only non-empty lines outside hunks count, so empty input passes as a diff of no files.
    if (!line.empty()) sawText = true;

    // Each git section opens its entry at once and forgets the rename and copy state of the
    // section before.
    if (startsWith(line, "diff --git ")) {
      startFile();
      inGitHeader = true;
      haveFile = false;
      sawHeader = true;
      renameFrom.clear();
      renameTo.clear();
      copied = false;
    } else if (inGitHeader && startsWith(line, "copy from ")) {
      // For a copy the old file remains, so differing '---' and '+++' names mark no rename.
      copied = true;
    } else if (inGitHeader && startsWith(line, "rename from ")) {
      if (!unquoteDiffPath(line.substr(12), renameFrom, error)) {
        error = lineLabel(number) + error;
        return false;
      }
      // Takes effect once both names are known, whichever comes first; equal names are no rename.
      applyRename();
    } else if (inGitHeader && startsWith(line, "rename to ")) {
      if (!unquoteDiffPath(line.substr(10), renameTo, error)) {
        error = lineLabel(number) + error;
        return false;
      }
      applyRename();
    } else if (startsWith(line, "--- ") && i + 1 < lines.size() && startsWith(lines[i + 1], "+++ ")) {
      std::string oldPath;
      std::string newPath;
      if (!headerPath(line.substr(4), "a/", oldPath, error)) {
        error = lineLabel(number) + error;
        return false;
      }
      if (!headerPath(lines[i + 1].substr(4), "b/", newPath, error)) {
        error = lineLabel(number + 1) + error;
        return false;
      }
      // A git file's header already started its entry; a plain diff's pair starts one.
      if (!inGitHeader || haveFile) {
        startFile();
        inGitHeader = false;
        copied = false;
      }
      DiffFile& file = m_files.back();
      // In a git section with both rename names, those names stand and the '---'/'+++' names are
      // not used; a freshly started entry always takes the pair's names.
      if (renameFrom.empty() || renameTo.empty() || !inGitHeader) {
        file.oldPath = oldPath;
        file.newPath = newPath;
        file.renamed = !copied && !oldPath.empty() && !newPath.empty() && oldPath != newPath;
      }
      haveFile = true;
      sawHeader = true;
      // Skips the '+++' line just read.
      ++i;
    } else if (startsWith(line, "+++ ")) {
      error = lineLabel(number) + "a '+++' line without the '---' line before it";
      return false;
    } else if (startsWith(line, "@@ ")) {
      // A git section without a '---'/'+++' pair leaves haveFile false, so a hunk there is
      // refused.
      if (!haveFile) {
        error = lineLabel(number) + "a hunk before any file header ('---' and '+++' lines)";
        return false;
      }
      int oldStart = 0;
      int newStart = 0;
      if (!parseHunkHeader(line, oldStart, oldLeft, newStart, newLeft, error)) {
        error = lineLabel(number) + error;
        return false;
      }
      // Ends the git header, so later 'rename' or 'copy' lines are no longer read as part of it.
      inGitHeader = false;
      hunkLine = number;
      // A side of count 0 names the line before the change; its lines are never counted.
      oldLine = oldStart;
      // The counts now hold the hunk's line totals and are worked down by the lines that follow.
      newLine = newStart;
    }
  }
  // A hunk whose counts are not used up at the end of the text is truncated.
  if (oldLeft > 0 || newLeft > 0) {
    error = lineLabel(hunkLine) + "the input ends inside this hunk: " + std::to_string(oldLeft) + " old and " +
            std::to_string(newLeft) + " new lines are missing";
    return false;
  }
  if (sawText && !sawHeader) {
    error = "line 1: this is not a unified diff: no file header ('diff --git' line, or '---' and '+++' lines) found";
    return false;
  }

  // Sorts and joins each file's ranges, records renames and indexes entries by path; a path seen
  // again has its ranges merged into the first entry with that path, so a look-up sees every hunk.
  // A later rename of the same old path replaces an earlier one.
  for (std::size_t f = 0; f < m_files.size(); ++f) {
    DiffFile& file = m_files[f];
    normalise(file.added);
    normalise(file.removed);
    if (file.renamed) m_renames[file.oldPath] = file.newPath;
    if (!file.newPath.empty()) {
      auto const entry = m_byNewPath.emplace(file.newPath, f);
      if (!entry.second) {
        DiffFile& first = m_files[entry.first->second];
        first.added.insert(first.added.end(), file.added.begin(), file.added.end());
        normalise(first.added);
      }
    }
    if (!file.oldPath.empty()) {
      auto const entry = m_byOldPath.emplace(file.oldPath, f);
      if (!entry.second) {
        DiffFile& first = m_files[entry.first->second];
        first.removed.insert(first.removed.end(), file.removed.begin(), file.removed.end());
        normalise(first.removed);
      }
    }
  }
  return true;
}

// Standard input ("-") has no size known in advance, so kMaxBytes is also checked as blocks are
// read; a named diff is opened through ZOXOpenRegularFile with that limit.
bool UnifiedDiff::read(std::string const& file, std::string& error) {
  std::string text;
  std::filebuf named;
  std::istream in(&named);
  std::istream* stream = &std::cin;
  if (file != "-") {
    VELK::ZOXAPI::ZOXFileInputStatus const status = VELK::ZOXAPI::ZOXOpenRegularFile(file, kMaxBytes, named);
    if (status != VELK::ZOXAPI::ZOX_FILE_OPENED) {
      error = "cannot read the diff '" + file + "': " + VELK::ZOXAPI::ZOXDescribeFileInputStatus(status);
      return false;
    }
    stream = &in;
  }
  char block[65536];
  // The last read sets failbit at the end of input with a partial count, which is still appended
  // before the loop stops.
  while (*stream) {
    stream->read(block, sizeof block);
    text.append(block, static_cast<std::size_t>(stream->gcount()));
    if (text.size() > kMaxBytes) {
      error = "cannot read the diff '" + file + "': more than " + std::to_string(kMaxBytes >> 20) + " MiB";
      return false;
    }
  }
  // Only bad() is an error; eofbit and failbit at the end are the normal stop.
  if (stream->bad()) {
    error = "cannot read the diff '" + file + "': read error";
    return false;
  }
  if (!parse(text, error)) {
    error = "the diff '" + file + "' is malformed: " + error;
    return false;
  }
  return true;
}

// newPath must match the diff's path exactly once its "b/" prefix is removed; no normalisation is
// done here.
bool UnifiedDiff::added(std::string const& newPath, int line) const {
  auto const file = m_byNewPath.find(newPath);
  return file != m_byNewPath.end() && inRanges(m_files[file->second].added, line);
}

// oldPath is matched the same way, against names with "a/" removed.
bool UnifiedDiff::removed(std::string const& oldPath, int line) const {
  auto const file = m_byOldPath.find(oldPath);
  return file != m_byOldPath.end() && inRanges(m_files[file->second].removed, line);
}

}  // namespace zox
