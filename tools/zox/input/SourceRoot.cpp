// Showing paths relative to the source root (see SourceRoot.h).
#include "input/SourceRoot.h"

#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "input/CompileCommands.h"

namespace zox {

namespace {

// Whether path needs lexical normalisation: it holds a "." or ".." step or a repeated or trailing "/".
bool needsNormalising(std::string const& path) {
  // Looks only at what follows each '/': "/a//b", "/a/./b", "/a/../b" and "/a/" need it, while
  // "/a/.b", "/a/..." and "/" alone do not.
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '/') continue;
    std::size_t j = i + 1;
    if (j == path.size()) return i > 0;
    if (path[j] == '/') return true;
    std::size_t dots = 0;
    for (; j < path.size() && path[j] == '.'; ++j) ++dots;
    if ((dots == 1 || dots == 2) && (j == path.size() || path[j] == '/')) return true;
  }
  return false;
}

// The absolute path with the symbolic links of its longest existing leading part resolved and the rest taken
// lexically; empty when not even "/" resolves.
std::string resolveExisting(std::string const& path) {
  // Walks up one step at a time: for "/work/link/new/a.c" with only "/work/link" existing,
  // realpath fails twice, then gives "/work/real", and "new/a.c" is appended to it.
  std::string head = normalisePath(path);
  std::string tail;
  for (;;) {
    if (char* const resolved = ::realpath(head.c_str(), nullptr)) {
      std::string result(resolved);
      std::free(resolved);
      if (tail.empty()) return result;
      return normalisePath(result + "/" + tail);
    }
    std::size_t const slash = head.rfind('/');
    // A path without a slash, or one where even "/" does not resolve, gives the empty result.
    if (slash == std::string::npos || head == "/") return "";
    tail = tail.empty() ? head.substr(slash + 1) : head.substr(slash + 1) + "/" + tail;
    head = slash == 0 ? "/" : head.substr(0, slash);
  }
}

}  // namespace

// Maps each path, as it was asked, to its shown form; copies of a SourceRoot share it, and it is
// only touched under mutex.
struct SourceRoot::Cache {
  std::mutex mutex;
  std::unordered_map<std::string, std::string> shown;
};

// The prefix must end at a "/": with root "/p/proj", "/p/proj/d.c" gives "d.c", but
// "/p/project/d.c" and "/p/proj" itself come back whole.
std::string relativeBelow(std::string const& path, std::string const& root) {
  if (root.empty() || path.size() <= root.size() + 1) return path;
  if (path.compare(0, root.size(), root) != 0) return path;
  if (root.back() == '/') return path.substr(root.size());
  if (path[root.size()] != '/') return path;
  return path.substr(root.size() + 1);
}

SourceRoot::SourceRoot(std::string resolved, std::string const& named, QTextCodec* codec)
    : m_resolved(std::move(resolved)), m_codec(codec), m_cache(std::make_shared<Cache>()) {
  if (!named.empty() && named.front() == '/') {
    std::string const normal = normalisePath(named);
    // The named spelling is kept only when it is absolute and, once normalised, differs from the
    // resolved root.
    if (normal != m_resolved) m_named = normal;
  }
}

// The lexical tries run without the lock, and a shorter result means a root was taken off; only
// when they fail is the cache used, keyed by the path as given.
std::string SourceRoot::shown(std::string const& path) const {
  if (m_resolved.empty() || path.empty() || path.front() != '/') return path;
  std::string const normal = needsNormalising(path) ? normalisePath(path) : path;
  std::string relative = relativeBelow(normal, m_resolved);
  if (relative.size() != normal.size()) return relative;
  if (!m_named.empty()) {
    relative = relativeBelow(normal, m_named);
    if (relative.size() != normal.size()) return relative;
  }
  std::lock_guard<std::mutex> lock(m_cache->mutex);
  auto const known = m_cache->shown.find(path);
  if (known != m_cache->shown.end()) return known->second;
  std::string const resolved = resolveExisting(path);
  relative = relativeBelow(resolved, m_resolved);
  // A path that does not resolve, or lies outside the root, is shown as recorded rather than in
  // its normalised form.
  std::string shownPath = !resolved.empty() && relative.size() != resolved.size() ? relative : path;
  m_cache->shown.emplace(path, shownPath);
  return shownPath;
}

std::string SourceRoot::sourceFile(std::string const& path) const {
  std::string const below = shown(path);
  // A relative recorded path is shown unchanged and so is read below the resolved root; the "/"
  // root is joined without doubling the slash.
  if (below.empty() || below.front() == '/') return path;
  return m_resolved == "/" ? "/" + below : m_resolved + "/" + below;
}

}  // namespace zox
