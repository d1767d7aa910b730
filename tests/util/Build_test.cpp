#include <gtest/gtest.h>

#include "support/TestSupport.h"

// The test helpers themselves: a temporary directory and an environment guard.
TEST(TestSupport, TempDirAndEnvGuard) {
  std::string dirPath;
  {
    velktest::TempDir dir;
    dirPath = dir.path();
    std::string p = dir.write("a/b.txt", "hello");
    EXPECT_EQ(velktest::readFile(p), "hello");
  }
  EXPECT_EQ(velktest::readFile(dirPath + "/a/b.txt"), "");
  {
    velktest::EnvGuard g("VELK_TEST_ENV_GUARD", "1");
    EXPECT_STREQ(getenv("VELK_TEST_ENV_GUARD"), "1");
  }
  EXPECT_EQ(getenv("VELK_TEST_ENV_GUARD"), nullptr);
}
