// R_ReplacingFile: an output stream buffer that writes a new file beside its target under a temporary name and
// puts it in the target's place only when commit() succeeds.
//
// Contract: until commit() returns true the target is exactly as it was (or stays absent). commit() writes out the
// buffered bytes, makes them durable (fsync), closes the temporary file and renames it over the target; a failure
// at any step removes the temporary file. A buffer destroyed or discarded without a successful commit removes its
// temporary file too, so no partial file is ever left under the target's name or beside it.
//
// The target's directory must be writable. A target that is a symbolic link is followed: the link stays and its
// file is replaced. A target that exists but is not a regular file (a directory, a device, a pipe) is refused,
// since it cannot be replaced by renaming. A replaced file keeps its permission bits; a new one gets the usual
// mode (0666 less the umask).
#ifndef VELK_READER_R_REPLACINGFILE_H
#define VELK_READER_R_REPLACINGFILE_H

#include <memory>
#include <streambuf>
#include <string>
#include <vector>

class R_ReplacingFile : public std::streambuf {
 public:
  // Creates the temporary file for target (a path in the system's byte form). Returns null when that is not
  // possible, with errno telling why (EISDIR or EINVAL for a target that exists but is not a regular file).
  // With durable false, commit() skips the synchronisation: the target is still replaced only by a complete file,
  // but a system crash soon after may lose the new content (for bulk output that can be made again).
  static std::unique_ptr<R_ReplacingFile> open(std::string const& target, bool durable = true);

  // Discards the temporary file unless committed.
  ~R_ReplacingFile() override;
  R_ReplacingFile(R_ReplacingFile const&) = delete;
  R_ReplacingFile& operator=(R_ReplacingFile const&) = delete;

  // The file that commit() replaces (the target with a symbolic link resolved) and the temporary file's name.
  std::string const& target() const { return m_target; }
  std::string const& temporaryName() const { return m_temporary; }
  // Whether the target existed when the buffer was opened.
  bool replacesExisting() const { return m_replacesExisting; }

  // Puts the written bytes in the target's place (see above). True on success; false with errno set, the target
  // untouched and the temporary file removed. Nothing can be written afterwards either way.
  bool commit();
  // Removes the temporary file; the target stays as it was. Does nothing after commit().
  void discard();
  // The errno of the first failed write or of a failed commit(); 0 while nothing failed.
  int systemError() const { return m_errno; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(char const* data, std::streamsize n) override;
  int sync() override;

 private:
  R_ReplacingFile(int fd, std::string target, std::string temporary, bool replacesExisting, bool durable);
  // Writes the put area out; false (and the buffer failed for good) when the system refused bytes.
  bool writeBuffered();
  bool writeAll(char const* data, std::size_t n);
  void closeAndRemove();

  int m_fd;
  std::string m_target;
  std::string m_temporary;
  bool m_replacesExisting;
  bool m_durable;
  bool m_failed;
  int m_errno;
  std::vector<char> m_buffer;
};

#endif  // VELK_READER_R_REPLACINGFILE_H
