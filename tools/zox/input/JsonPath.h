// JsonPath: where a streaming JSON reader is in its document, as a path of member names with "#" for an array
// element ("/runs/#/results/#/ruleId"). A RapidJSON reader handler calls element() before every value, open() at
// the start of an object or array, key() for a member name and close() at its end; path() is then the path of the
// value being read. Nesting deeper than the limit is refused by open(), so no input makes the stack grow past it.
// readJsonFile() runs such a handler over a file with a fixed-size read buffer.
#ifndef VELK_TOOLS_ZOX_INPUT_JSONPATH_H
#define VELK_TOOLS_ZOX_INPUT_JSONPATH_H

#include <rapidjson/error/en.h>
#include <rapidjson/filereadstream.h>
#include <rapidjson/reader.h>

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "text/U_FileInput.h"

namespace zox {

class JsonPath {
 public:
  explicit JsonPath(std::size_t maxDepth) : m_maxDepth(maxDepth) {}

  // Moves to the next element when the value is in an array.
  void element() {
    if (!m_frames.empty() && m_frames.back().array) {
      m_path.resize(m_frames.back().base);
      m_path += "/#";
    }
  }
  // Enters the object or array at path(); false when that is deeper than the limit.
  bool open(bool array) {
    if (m_frames.size() >= m_maxDepth) return false;
    m_frames.push_back({array, m_path.size()});
    return true;
  }
  void key(char const* name, std::size_t length) {
    m_path.resize(m_frames.back().base);
    m_path += '/';
    m_path.append(name, length);
  }
  // Leaves the innermost container; path() is then its path again.
  void close() {
    m_path.resize(m_frames.back().base);
    m_frames.pop_back();
  }

  std::string const& path() const { return m_path; }
  std::size_t depth() const { return m_frames.size(); }
  std::size_t maxDepth() const { return m_maxDepth; }

 private:
  struct Frame {
    bool array;
    std::size_t base;  // length of the path of the container
  };
  std::size_t m_maxDepth;
  std::vector<Frame> m_frames;
  std::string m_path;
};

enum class JsonFileStatus {
  kOk,
  kUnreadable,     // the file cannot be opened or read; error says so, naming it by name
  kRefused,        // the handler returned false (it keeps its own reason)
  kNotWellFormed,  // error: the parser's reason and the byte offset, "Invalid value. at byte 0"
};

// Parses file with RapidJSON's reader (iteratively, so nesting does not recurse; UTF-8 validated) into handler;
// name is how messages call the file ("the baseline 'x.json'").
// Only a regular file is opened: a FIFO or a device is refused ("not a regular file") without blocking.
template <typename Handler>
JsonFileStatus readJsonFile(std::string const& file, std::string const& name, Handler& handler, std::string& error) {
  U_FileInputStatus status;
  std::uint64_t size = 0;
  int const fd = U_openRegularFileDescriptor(U_String(file), U_noSizeLimit, &status, &size);
  std::FILE* const stream = fd < 0 ? nullptr : ::fdopen(fd, "rb");
  if (!stream) {
    if (fd >= 0) ::close(fd);
    error = "cannot open " + name + ": " + (fd < 0 ? U_describeFileInputStatus(status) : std::strerror(errno));
    return JsonFileStatus::kUnreadable;
  }
  char buffer[1 << 16];
  rapidjson::FileReadStream input(stream, buffer, sizeof buffer);
  rapidjson::Reader reader;
  rapidjson::ParseResult const result =
      reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(input, handler);
  bool const readError = std::ferror(stream) != 0;
  std::fclose(stream);
  if (readError) {
    error = "cannot read " + name;
    return JsonFileStatus::kUnreadable;
  }
  if (result.Code() == rapidjson::kParseErrorTermination) return JsonFileStatus::kRefused;
  if (result.IsError()) {
    error = std::string(rapidjson::GetParseError_En(result.Code())) + " at byte " + std::to_string(result.Offset());
    return JsonFileStatus::kNotWellFormed;
  }
  return JsonFileStatus::kOk;
}

}  // namespace zox

#endif
