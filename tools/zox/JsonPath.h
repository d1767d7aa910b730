// JsonPath: where a streaming JSON reader is in its document, as a path of member names with "#" for an array
// element ("/runs/#/results/#/ruleId"). A RapidJSON reader handler calls element() before every value, open() at
// the start of an object or array, key() for a member name and close() at its end; path() is then the path of the
// value being read. Nesting deeper than the limit is refused by open(), so no input makes the stack grow past it.
#ifndef VELK_TOOLS_ZOX_JSONPATH_H
#define VELK_TOOLS_ZOX_JSONPATH_H

#include <cstddef>
#include <string>
#include <vector>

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

}  // namespace zox

#endif
