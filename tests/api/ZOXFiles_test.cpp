// Files of the results facade: regular input files opened within a bound and without blocking, and output files
// that replace their target whole or not at all.
#include "api/ZOXFiles.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>

#include "support/TestSupport.h"

namespace {

using namespace VELK::ZOXAPI;

// The names in a directory, without "." and "..".
std::set<std::string> namesIn(std::string const& directory) {
  std::set<std::string> names;
  // A directory that cannot be opened gives an empty set.
  if (DIR* d = ::opendir(directory.c_str())) {
    while (dirent* entry = ::readdir(d)) {
      std::string const name = entry->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    ::closedir(d);
  }
  return names;
}

TEST(ZOXFilesTest, OpensOnlyRegularFilesWithinTheBound) {
  velktest::TempDir dir;
  std::string const file = dir.write("five.txt", "12345");
  std::string const empty = dir.write("empty.txt", "");
  std::string const fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::uint64_t maxBytes;
    ZOXFileInputStatus expected;
    char const* description;
  };
  Case const cases[] = {
      {file, 5, ZOX_FILE_OPENED, ""},
      {file, ZOX_NO_SIZE_LIMIT, ZOX_FILE_OPENED, ""},
      {empty, 0, ZOX_FILE_OPENED, ""},
      {file, 4, ZOX_FILE_TOO_LARGE, "too large"},
      {dir.file("absent.txt"), ZOX_NO_SIZE_LIMIT, ZOX_FILE_MISSING, "missing"},
      {file + "/below", ZOX_NO_SIZE_LIMIT, ZOX_FILE_MISSING, "missing"},  // a file where a folder should be
      {dir.path(), ZOX_NO_SIZE_LIMIT, ZOX_FILE_DIRECTORY, "a directory"},
      {fifo, ZOX_NO_SIZE_LIMIT, ZOX_FILE_NOT_REGULAR, "not a regular file"},  // never opened, so nothing blocks
      {"/dev/zero", ZOX_NO_SIZE_LIMIT, ZOX_FILE_NOT_REGULAR, "not a regular file"},
      {"", ZOX_NO_SIZE_LIMIT, ZOX_FILE_MISSING, "missing"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.path + " within " + std::to_string(c.maxBytes));
    // Each status has its own description; an opened file has the empty one.
    EXPECT_STREQ(ZOXDescribeFileInputStatus(c.expected), c.description);

    std::filebuf buffer;
    EXPECT_EQ(ZOXOpenRegularFile(c.path, c.maxBytes, buffer), c.expected);
    EXPECT_EQ(buffer.is_open(), c.expected == ZOX_FILE_OPENED);

    // Both outputs are preset to values the call must overwrite; size is checked only for opened
    // files.
    ZOXFileInputStatus status = ZOX_FILE_OPENED;
    std::uint64_t size = 99;
    int const fd = ZOXOpenRegularFileDescriptor(c.path, c.maxBytes, &status, &size);
    EXPECT_EQ(status, c.expected);
    EXPECT_EQ(fd >= 0, c.expected == ZOX_FILE_OPENED);
    if (fd >= 0) {
      // Only five.txt and empty.txt open, so the expected size is 5 or 0.
      std::uint64_t const expectedSize = c.path == file ? 5 : 0;
      EXPECT_EQ(size, expectedSize);
      ::close(fd);
    }
  }
}

TEST(ZOXFilesTest, ReadsWhatItOpenedAndTakesNullOutputs) {
  velktest::TempDir dir;
  // The explicit length keeps the bytes after the embedded NUL: 20 bytes in all.
  std::string const bytes("line one\n\0\xFF line two", 20);
  std::string const file = dir.write("bytes.bin", bytes);

  std::filebuf buffer;
  ASSERT_EQ(ZOXOpenRegularFile(file, bytes.size(), buffer), ZOX_FILE_OPENED);
  std::ostringstream read;
  // Streaming a filebuf pointer copies every remaining byte, NUL and 0xFF included.
  read << &buffer;
  EXPECT_EQ(read.str(), bytes);

  // Null status and size pointers are accepted; only the descriptor is returned.
  int const fd = ZOXOpenRegularFileDescriptor(file, ZOX_NO_SIZE_LIMIT, nullptr, nullptr);
  ASSERT_GE(fd, 0);
  // The buffer is one byte larger than the file, so a read of exactly 20 shows the end was
  // reached.
  std::string got(bytes.size() + 1, '\0');
  EXPECT_EQ(::read(fd, &got[0], got.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
  EXPECT_EQ(ZOXOpenRegularFileDescriptor(dir.path(), ZOX_NO_SIZE_LIMIT, nullptr, nullptr), -1);
}

TEST(ZOXFilesTest, ReplacingFileShowsTheNewContentOnlyOnceCommitted) {
  velktest::TempDir dir;
  std::string const target = dir.write("report.txt", "old report\n");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);

  std::unique_ptr<ZOXReplacingFile> file = ZOXReplacingFile::open(target);
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->replacesExisting());
  EXPECT_EQ(file->target(), target);
  std::ostream out(file->buffer());
  out << "new report, ";
  out << std::string(100000, 'x') << "\n";  // more than any buffer holds: some of it is on the disk already
  out.flush();
  EXPECT_TRUE(out.good());
  // Flushed data is on disk in the temporary file, yet the target still shows the old text.
  EXPECT_EQ(velktest::readFile(target), "old report\n");
  EXPECT_EQ(namesIn(dir.path()).size(), 2u);  // the target and the temporary file beside it

  ASSERT_TRUE(file->commit());
  EXPECT_EQ(velktest::readFile(target), "new report, " + std::string(100000, 'x') + "\n");
  EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"report.txt"});
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);  // the replaced file's permissions are kept
}

TEST(ZOXFilesTest, ReplacingFileLeftUncommittedLeavesTheTargetAsItWas) {
  velktest::TempDir dir;
  std::string const target = dir.write("report.txt", "old report\n");
  std::string const fresh = dir.file("fresh.txt");
  // The inner unique_ptr goes out of scope at the end of each inner iteration, which is the
  // destroyed case; the other pass discards explicitly.
  for (bool discard : {false, true}) {
    SCOPED_TRACE(discard ? "discarded" : "destroyed");
    for (std::string const& path : {target, fresh}) {
      std::unique_ptr<ZOXReplacingFile> file = ZOXReplacingFile::open(path);
      ASSERT_TRUE(file);
      EXPECT_EQ(file->replacesExisting(), path == target);
      std::ostream(file->buffer()) << "partial" << std::flush;
      if (discard) {
        file->discard();
        EXPECT_FALSE(file->commit());  // nothing can be committed after a discard
      }
    }
    EXPECT_EQ(velktest::readFile(target), "old report\n");
    // Neither the temporary files nor fresh.txt are left, and the target is unchanged.
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"report.txt"});
  }
}

TEST(ZOXFilesTest, ReplacingFileFollowsALinkAndRefusesWhatCannotBeReplaced) {
  velktest::TempDir dir;
  std::string const real = dir.write("real.txt", "old");
  std::string const link = dir.file("link.txt");
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  std::unique_ptr<ZOXReplacingFile> file = ZOXReplacingFile::open(link);
  ASSERT_TRUE(file);
  // The link is resolved, so the commit replaces the real file while the link itself stays a
  // symlink.
  EXPECT_EQ(file->target(), real);
  std::ostream(file->buffer()) << "new";
  ASSERT_TRUE(file->commit());
  struct stat st;
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(velktest::readFile(real), "new");

  struct Case {
    std::string target;
    int error;
  };
  Case const refused[] = {
      {dir.path(), EISDIR},
      {"/dev/null", EINVAL},
      {dir.file("no-such-folder/report.txt"), ENOENT},
      {"", ENOENT},
  };
  for (Case const& c : refused) {
    SCOPED_TRACE(c.target);
    // Cleared so each check reads the errno this open set.
    errno = 0;
    EXPECT_FALSE(ZOXReplacingFile::open(c.target));
    EXPECT_EQ(errno, c.error);
  }
}

}  // namespace
