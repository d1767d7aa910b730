// Files for results clients: reading an input file that must be a regular file, within a size bound and without
// ever blocking, and writing an output file that replaces its target whole or not at all. Beside ZOX in namespace
// VELK::ZOXAPI; like ZOX.h this header uses nothing but the standard library.
//
// Both take paths in the system's byte form (as a program gets them in argv). Neither touches what ZOX has loaded:
// using them does not end a session.
#ifndef VELK_API_ZOXFILES_H
#define VELK_API_ZOXFILES_H

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <streambuf>
#include <string>

namespace VELK {
namespace ZOXAPI {

/// Why a file could not be opened as a regular input file.
enum ZOXFileInputStatus {
  ZOX_FILE_OPENED = 0,      ///< it is open
  ZOX_FILE_MISSING,         ///< there is no such file (or a folder on its path is missing)
  ZOX_FILE_DIRECTORY,       ///< it is a directory
  ZOX_FILE_NOT_REGULAR,     ///< a FIFO, a device or a socket: refused without being opened
  ZOX_FILE_NOT_READABLE,    ///< it exists but cannot be opened for reading
  ZOX_FILE_TOO_LARGE        ///< a regular file larger than the caller's bound
};

/// The size bound that bounds nothing.
inline constexpr std::uint64_t ZOX_NO_SIZE_LIMIT = ~std::uint64_t(0);

/// Opens the file at @p path for reading into @p file when it is a regular file of at most @p maxBytes bytes and
/// returns ZOX_FILE_OPENED; else returns the reason and @p file stays closed. The type is checked before the file is
/// opened and again on what was opened, so a FIFO or a device is never opened and opening never blocks. The size is
/// checked when the file is opened: a file that grows afterwards is not cut, so a reader that must stay within the
/// bound counts what it reads.
ZOXFileInputStatus ZOXOpenRegularFile(std::string const& path, std::uint64_t maxBytes, std::filebuf& file);

/// As ZOXOpenRegularFile, but returns a file descriptor (close-on-exec, non-blocking, which reads of a regular file
/// ignore) that the caller closes, and the file's size in @p size when it is not null. Returns -1 when the file
/// cannot be opened, with the reason in @p status when it is not null.
int ZOXOpenRegularFileDescriptor(std::string const& path, std::uint64_t maxBytes, ZOXFileInputStatus* status,
                                 std::uint64_t* size);

/// The reason as a short English phrase: "missing", "a directory", "not a regular file", "not readable" or "too
/// large"; "" for ZOX_FILE_OPENED.
char const* ZOXDescribeFileInputStatus(ZOXFileInputStatus status);

/// An output file that replaces its target only when it is complete.
///
/// The bytes written to buffer() go to a temporary file beside the target. commit() writes them out, makes them
/// durable (fsync), closes the temporary file and renames it over the target; until commit() returns true the
/// target is exactly as it was (or stays absent). A failure at any step, discard(), or destruction without a
/// successful commit() removes the temporary file, so no partial file is left under the target's name or beside it.
///
/// The target's directory must be writable. A target that is a symbolic link is followed: the link stays and its
/// file is replaced. A target that exists but is not a regular file cannot be replaced by renaming and is refused.
/// A replaced file keeps its permission bits; a new one gets the usual mode (0666 less the umask).
class ZOXReplacingFile {
 public:
  /// Creates the temporary file for @p target. Returns null when that is not possible, with errno telling why
  /// (EISDIR or EINVAL for a target that exists but is not a regular file). With @p durable false, commit() skips
  /// the synchronisation: the target is still replaced only by a complete file, but a system crash soon after may
  /// lose the new content (for output that can be made again).
  static std::unique_ptr<ZOXReplacingFile> open(std::string const& target, bool durable = true);

  /// Removes the temporary file unless committed.
  ~ZOXReplacingFile();
  ZOXReplacingFile(ZOXReplacingFile const&) = delete;
  ZOXReplacingFile& operator=(ZOXReplacingFile const&) = delete;

  /// The stream buffer to write the new content to (for a std::ostream, or directly); owned by this object. A write
  /// the system refuses fails the buffer for good, and commit() then returns false.
  std::streambuf* buffer();

  /// The file that commit() replaces: the target with a symbolic link resolved.
  std::string const& target() const;
  /// Whether the target existed when the file was opened.
  bool replacesExisting() const;

  /// Puts the written bytes in the target's place. True on success; false with errno set, the target untouched and
  /// the temporary file removed. Nothing can be written afterwards either way.
  bool commit();
  /// Removes the temporary file; the target stays as it was. Does nothing after commit().
  void discard();

 private:
  explicit ZOXReplacingFile(std::unique_ptr<std::streambuf> file);

  std::unique_ptr<std::streambuf> m_file;  // the library's replacing stream buffer
};

}  // namespace ZOXAPI
}  // namespace VELK

#endif
