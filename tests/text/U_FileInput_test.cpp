// Opening regular input files without blocking: every kind of path gets its reason, a FIFO is refused without
// being opened (the test would hang otherwise) and the size limit holds.
#include "text/U_FileInput.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/TestSupport.h"

namespace {

// The FIFO made below never gets a writer during the test, so its case passes only if the type is
// judged before any open.
TEST(U_FileInput, OpensOnlyRegularFilesWithinTheLimit) {
  velktest::TempDir dir;
  std::string const fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    char const* name;
    std::string path;
    std::uint64_t limit;
    U_FileInputStatus status;
    char const* reason;
  };
  // The "larger than the limit" row reuses a.txt, which exists because the first row's write runs
  // earlier in this initialiser. The limit is inclusive: the 5-byte "hello" opens with limit 5 but
  // gives kTooLarge with limit 4, and an empty file opens with limit 0.
  Case const cases[] = {
      {"regular file", dir.write("a.txt", "hello"), 5, U_FileInputStatus::kOpened, ""},
      {"empty file", dir.write("empty.txt", ""), 0, U_FileInputStatus::kOpened, ""},
      {"larger than the limit", dir.file("a.txt"), 4, U_FileInputStatus::kTooLarge, "too large"},
      {"missing", dir.file("none.txt"), U_noSizeLimit, U_FileInputStatus::kMissing, "missing"},
      {"missing directory on the way", dir.file("none/a.txt"), U_noSizeLimit, U_FileInputStatus::kMissing,
       "missing"},
      {"directory", dir.path(), U_noSizeLimit, U_FileInputStatus::kDirectory, "a directory"},
      {"FIFO without a writer", fifo, U_noSizeLimit, U_FileInputStatus::kNotRegular, "not a regular file"},
      {"endless device", "/dev/zero", U_noSizeLimit, U_FileInputStatus::kNotRegular, "not a regular file"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::filebuf file;
    // The filebuf starts closed, and only a kOpened result may leave it open.
    EXPECT_EQ(U_openRegularFile(U_String(c.path), c.limit, file), c.status);
    EXPECT_EQ(file.is_open(), c.status == U_FileInputStatus::kOpened);
    EXPECT_STREQ(U_describeFileInputStatus(c.status), c.reason);
    if (file.is_open()) {
      std::istream in(&file);
      // Bytes read through the opened buffer must equal the file as the helper reads it.
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                velktest::readFile(c.path));
    }

    // Both outputs are preset to values the call must overwrite. A failing case that left status
    // at kOpened would fail, and so would a size left at 99.
    U_FileInputStatus status = U_FileInputStatus::kOpened;
    std::uint64_t size = 99;
    int const fd = U_openRegularFileDescriptor(U_String(c.path), c.limit, &status, &size);
    EXPECT_EQ(status, c.status);
    // A descriptor is valid exactly when the status is kOpened.
    EXPECT_EQ(fd >= 0, c.status == U_FileInputStatus::kOpened);
    if (fd >= 0) {
      EXPECT_EQ(size, velktest::readFile(c.path).size());
      ::close(fd);
    }
  }
}

}  // namespace
