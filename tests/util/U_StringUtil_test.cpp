/*
 * Table-driven checks of three string helpers: U_strnicmp compared by the sign of its result,
 * U_IntToString on zero, negative and both int limits, and U_SystemEnvStrings for a set and an
 * unset variable. Each comparison case is traced with its inputs, so a failing row can be
 * identified.
 */
#include "util/U_StringUtil.h"

#include <gtest/gtest.h>

#include <climits>

#include "support/TestSupport.h"

namespace {

// Maps any result to -1, 0 or 1, so the table tests only the direction of a comparison, never the
// size of the difference.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(U_strnicmp, ComparesPrefixesIgnoringAsciiCase) {
  struct Case {
    char const* a;
    char const* b;
    unsigned long n;
    int expectedSign;
  };
  Case const cases[] = {
      {"ABCdef", "abcXYZ", 3, 0},  {"ABCdef", "abcXYZ", 4, -1}, {"abcXYZ", "ABCdef", 4, 1},
      {"help", "HELPTEXT", 4, 0},  {"help", "HELPTEXT", 8, -1}, {"", "", 5, 0},
      {"abc", "abd", 0, 0},        {"\xc4", "\xe4", 1, -1},     {"a[", "A{", 2, -1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b + " / " + std::to_string(c.n));
    EXPECT_EQ(sign(U_strnicmp(c.a, c.b, c.n)), c.expectedSign);
  }
}

TEST(U_IntToString, DecimalForm) {
  struct Case {
    int value;
    char const* text;
  };
  Case const cases[] = {{0, "0"}, {-42, "-42"}, {1234, "1234"}, {INT_MIN, "-2147483648"}, {INT_MAX, "2147483647"}};
  for (Case const& c : cases) EXPECT_EQ(U_IntToString(c.value), c.text);
}

TEST(U_SystemEnvStrings, ValueOrNull) {
  velktest::EnvGuard set("VELK_UTIL_TEST_VAR", "$HOME/x");
  velktest::EnvGuard unset("VELK_UTIL_TEST_UNSET");
  // The value holds "$HOME" and must come back unchanged, which shows the helper does not expand
  // variables.
  EXPECT_STREQ(U_SystemEnvStrings("VELK_UTIL_TEST_VAR"), "$HOME/x");
  EXPECT_EQ(U_SystemEnvStrings("VELK_UTIL_TEST_UNSET"), nullptr);
}

}  // namespace
