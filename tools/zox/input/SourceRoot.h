// SourceRoot: the directory that a report's paths are shown relative to, and through which its sources are read.
//
// The root is held in its absolute, symlink-free form (as realpath gives it) and, when it was named through a
// symbolic link, also in the spelling it was named by. A path that the analyser recorded is shown relative to the
// root when it lies below it, judged in this order:
//   1. its lexical form ("." steps, ".." steps after a name and repeated "/" removed) lies below either spelling of
//      the root: "/p/proj/sub/../../proj/d.c" with the root "/p/proj" is "d.c";
//   2. its resolved form lies below the resolved root: the longest leading part of the path that exists is resolved
//      through its symbolic links (realpath) and the rest is taken lexically, so a file recorded under a link's
//      spelling ("/work/link/a.c" with "/work/link" a link to the root "/work/real") is "a.c" too.
// Any other path is shown as it was recorded. A relative path is shown as it is (taken to be below the root).
// Whether a path is below the root depends only on the path and the file system, not on the thread or the order of
// the questions; the resolved forms are cached (one system-call walk per distinct path), under a lock, so that any
// thread may ask. Copies share the cache.
//
// The sources are read (SourceLines.h) in the root's source encoding: a file below the root from there (its path as
// shown, below the resolved root), any other from its recorded path.
#ifndef VELK_TOOLS_ZOX_INPUT_SOURCEROOT_H
#define VELK_TOOLS_ZOX_INPUT_SOURCEROOT_H

#include <memory>
#include <string>

class QTextCodec;

namespace zox {

class SourceRoot {
 public:
  // No root: every path is shown as recorded.
  SourceRoot() = default;
  // resolved: the root, absolute and without symbolic links (without a trailing slash unless it is "/"); named:
  // the root as it was named, absolute (may be empty, or resolved itself); codec: the encoding of the sources, null
  // for UTF-8 (sourceCodec() of SourceLines.h).
  SourceRoot(std::string resolved, std::string const& named, QTextCodec* codec);

  std::string const& path() const { return m_resolved; }
  bool empty() const { return m_resolved.empty(); }
  QTextCodec* codec() const { return m_codec; }

  // path as it is shown: relative to the root when it lies below it, else as it is (see above).
  std::string shown(std::string const& path) const;

  // The file to read for a recorded path: below the resolved root when the path is shown relative to it, else the
  // path itself.
  std::string sourceFile(std::string const& path) const;

 private:
  struct Cache;

  std::string m_resolved;
  std::string m_named;  // empty when it is m_resolved
  QTextCodec* m_codec = nullptr;
  std::shared_ptr<Cache> m_cache;
};

// path relative to root when it lies below root (a string prefix ending at a "/"), else path unchanged. Lexical
// only: no normalisation, no file system.
std::string relativeBelow(std::string const& path, std::string const& root);

}  // namespace zox

#endif
