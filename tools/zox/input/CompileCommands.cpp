// Reading a compilation database (see CompileCommands.h).
#include "input/CompileCommands.h"

#include <rapidjson/reader.h>

#include <unordered_set>

#include "input/JsonPath.h"

namespace zox {

namespace {

// An entry holds strings and arrays of strings; deeper nesting is no database.
std::size_t const kMaxDepth = 16;

// Handler for RapidJSON that keeps one path per entry of the top-level array. It tracks its place
// with JsonPath and holds the current entry's "file" and "directory" strings until that entry's
// object closes. Any method returning false stops the parse, and error then holds the reason.
class EntryReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, EntryReader> {
 public:
  bool Default() {
    m_path.element();
    // A null, bool or number is refused where "file" or "directory" is expected. Elsewhere only
    // the placement checks apply, so other members may hold any scalar.
    if (m_path.path() == "/#/file" || m_path.path() == "/#/directory") return notString();
    return check();
  }
  bool String(char const* text, rapidjson::SizeType length, bool) {
    m_path.element();
    if (!check()) return false;
    // If "file" or "directory" appears twice in an entry, the later value overwrites the earlier
    // one.
    if (m_path.path() == "/#/file") {
      m_file.assign(text, length);
      m_hasFile = true;
    } else if (m_path.path() == "/#/directory") {
      m_directory.assign(text, length);
      m_hasDirectory = true;
    }
    return true;
  }
  bool StartObject() { return open(false); }
  bool StartArray() { return open(true); }
  bool Key(char const* text, rapidjson::SizeType length, bool) {
    m_path.key(text, length);
    return true;
  }
  bool EndObject(rapidjson::SizeType) {
    m_path.close();
    // Only an object closing back at "/#" ends an entry; objects nested inside members close at
    // deeper paths.
    if (m_path.path() == "/#") return finishEntry();
    return true;
  }
  bool EndArray(rapidjson::SizeType) {
    m_path.close();
    return true;
  }

  std::vector<std::string> files;  // resolved, not yet normalised
  std::string error;
  // Counts completed entries, so the entry being read is number entries + 1.
  int entries = 0;
  // Must be set before parsing, because relative directories are resolved against it.
  std::string databaseDirectory;

 private:
  // A value directly in the top level array must be an object, and "file" and "directory" must be strings.
  bool check() {
    std::string const& path = m_path.path();
    if (path.empty()) {
      error = "it is not a JSON array of entries";
      return false;
    }
    if (path == "/#") {
      error = "entry " + std::to_string(entries + 1) + " is not an object";
      return false;
    }
    return true;
  }

  bool notString() {
    // substr(3) strips the leading "/#/", leaving "file" or "directory".
    error = "entry " + std::to_string(entries + 1) + ": \"" + m_path.path().substr(3) + "\" is not a string";
    return false;
  }

  bool open(bool array) {
    m_path.element();
    std::string const& path = m_path.path();
    // The empty path is the document's top level, which must be an array; an array there is
    // accepted and opened below.
    if (path.empty() && !array) {
      error = "it is not a JSON array of entries";
      return false;
    }
    // An array used as an entry fails check() with "is not an object".
    if (path == "/#" && array) return check();
    if (path == "/#/file" || path == "/#/directory") return notString();
    // Each new entry starts with cleared fields, so values from the previous entry do not carry
    // over.
    if (path == "/#") {
      m_hasFile = m_hasDirectory = false;
      m_file.clear();
      m_directory.clear();
    }
    if (!m_path.open(array)) {
      error = "entry " + std::to_string(entries + 1) + " is nested too deeply";
      return false;
    }
    return true;
  }

  bool finishEntry() {
    // Counted before the checks, so the messages number this entry from 1.
    ++entries;
    std::string const entry = "entry " + std::to_string(entries);
    if (!m_hasDirectory || m_directory.empty()) {
      error = entry + " has no \"directory\"";
      return false;
    }
    if (!m_hasFile || m_file.empty()) {
      error = entry + " has no \"file\"";
      return false;
    }
    if (m_file.find('\0') != std::string::npos || m_directory.find('\0') != std::string::npos) {
      error = entry + " names a path with a NUL character";
      return false;
    }
    std::string directory = m_directory;
    // The front() calls are safe because empty strings were refused above. Example: database
    // "db/cc.json", directory "build" and file "a.c" give "db/build/a.c"; an absolute file ignores
    // the directory.
    if (directory.front() != '/') directory = databaseDirectory + "/" + directory;
    files.push_back(m_file.front() == '/' ? m_file : directory + "/" + m_file);
    return true;
  }

  JsonPath m_path{kMaxDepth};
  std::string m_file;
  std::string m_directory;
  bool m_hasFile = false;
  bool m_hasDirectory = false;
};

}  // namespace

std::string normalisePath(std::string const& path) {
  bool const absolute = !path.empty() && path.front() == '/';
  std::vector<std::string> steps;
  std::size_t start = 0;
  // Using <= also takes the part after the last slash. Empty steps from repeated or trailing
  // slashes are skipped below.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string const step = path.substr(start, end - start);
    if (step == "..") {
      // A kept ".." cannot be cancelled, so "../.." stays. Example: "a/b/../../.." gives "..",
      // while "/.." gives "/".
      if (!steps.empty() && steps.back() != "..") {
        steps.pop_back();
      } else if (!absolute) {
        steps.push_back(step);
      }
    } else if (!step.empty() && step != ".") {
      steps.push_back(step);
    }
    start = end + 1;
  }
  std::string result = absolute ? "/" : "";
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (i > 0) result += '/';
    result += steps[i];
  }
  // An empty relative result, as from "a/..", becomes ".".
  return result.empty() ? "." : result;
}

bool readCompileCommands(std::string const& database, std::vector<std::string>& sources, std::string& error) {
  std::string const name = "the compilation database '" + database + "'";
  EntryReader entries;
  std::size_t const slash = database.rfind('/');
  // Examples: "cc.json" gives ".", "/cc.json" gives "/" and "db/cc.json" gives "db".
  entries.databaseDirectory = slash == std::string::npos ? "." : slash == 0 ? "/" : database.substr(0, slash);
  switch (readJsonFile(database, name, entries, error)) {
    case JsonFileStatus::kOk:
      break;
    case JsonFileStatus::kUnreadable:
      return false;
    case JsonFileStatus::kRefused:
      error = name + " is malformed: " + entries.error;
      return false;
    case JsonFileStatus::kNotWellFormed:
      // The parse failed inside the entry after the last completed one.
      error = name + " is malformed: not well-formed JSON (" + error + ", in entry " +
              std::to_string(entries.entries + 1) + ")";
      return false;
  }
  // Paths already in sources count as seen, so an entry repeated here or across calls is added
  // once, in its first position.
  std::unordered_set<std::string> seen(sources.begin(), sources.end());
  for (std::string const& file : entries.files) {
    std::string normal = normalisePath(file);
    if (seen.insert(normal).second) sources.push_back(std::move(normal));
  }
  return true;
}

}  // namespace zox
