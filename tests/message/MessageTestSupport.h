// Helpers for the message tests: file identities and locations for made-up paths, and a global option set of the
// C++ product whose "debug" keywords a test can choose.
#ifndef VELK_TESTS_MESSAGE_MESSAGETESTSUPPORT_H
#define VELK_TESTS_MESSAGE_MESSAGETESTSUPPORT_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>

#include "location/U_Location.h"
#include "options/C_CmdArgs.h"
#include "options/C_Options.h"
#include "support/TestSupport.h"
#include "text/QL_Filename.h"
#include "text/QL_String.h"
#include "util/U_BPtr.h"

namespace velktest {

// The identity of a path in a directory that does not exist, so that the path is its own absolute form.
inline U_Filename fileOf(std::string const& path) { return QL_Filename::create(QL_String::createUTF8(U_String(path))); }

inline U_Location locOf(std::string const& path, int line, int column) {
  return U_Location(fileOf(path), line, column);
}

// Adds the keywords to the "debug" option of `options`.
inline void addDebug(C_Options& options, std::initializer_list<char const*> keywords) {
  for (char const* keyword : keywords) {
    std::istringstream value(keyword);
    C_getArgDebug(options).handleArgument(value, C_HasSuffix(false));
  }
}

// Makes a C++ product option set the process-wide one (its binary directory is a temporary directory), and offers
// a separate option set of the same product for tests that choose debug keywords.
class GlobalOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    C_CmdArgs global("duver");
    global.assignToGlobalOptions();
  }
  C_Options& options() { return m_args.getOptions(); }

  TempDir m_binDir;
  EnvGuard m_bin{"ZOCPPBIN", m_binDir.path()};
  C_CmdArgs m_args{"duver"};
};

}  // namespace velktest

#endif  // VELK_TESTS_MESSAGE_MESSAGETESTSUPPORT_H
