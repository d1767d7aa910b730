// R_ReplacingFile: a failed commit leaves the target as it was, reports why in errno and leaves no temporary file.
#include "reader/R_ReplacingFile.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

std::vector<std::string> namesIn(std::string const& directory) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(directory.c_str())) {
    while (dirent* entry = ::readdir(d)) {
      std::string const name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// The last step, the rename, fails when the target has meanwhile become a directory that is not empty.
TEST(R_ReplacingFile, CommitWhoseRenameFailsKeepsErrnoAndLeavesNoTemporary) {
  velktest::TempDir dir;
  std::string const target = dir.write("a.c.err", "old");
  std::unique_ptr<R_ReplacingFile> file = R_ReplacingFile::open(target);
  ASSERT_NE(file, nullptr);
  std::string const temporary = file->temporaryName();
  ASSERT_EQ(::access(temporary.c_str(), F_OK), 0);
  ASSERT_EQ(file->sputn("new", 3), 3);

  ASSERT_EQ(::unlink(target.c_str()), 0);
  ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
  dir.write("a.c.err/kept", "inside");

  errno = 0;
  EXPECT_FALSE(file->commit());
  EXPECT_EQ(errno, EISDIR);
  EXPECT_NE(::access(temporary.c_str(), F_OK), 0) << "the temporary file is left behind";
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"a.c.err"});
  EXPECT_EQ(velktest::readFile(dir.file("a.c.err/kept")), "inside");
  EXPECT_FALSE(file->commit()) << "nothing can be committed after a failure";
}
