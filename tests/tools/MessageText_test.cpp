// Placeholder substitution of the results client's message texts.
#include "MessageText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MessageTextTest, PlacesOrListsParameters) {
  struct Case {
    char const* text;
    std::vector<std::string> parameters;
    char const* expected;
  };
  // %N takes parameter N counting from 1, may repeat, and "%10" is read as ten. "%%" gives one
  // '%'. %0, an index past the list or one too big to parse stays as written. Unused parameters
  // are appended in brackets, comma-separated, skipping empty ones and "<subdiags>". Substituted
  // text is not scanned again ("%2" stays).
  Case const cases[] = {
      {"Variable '%1' is unused.", {"x"}, "Variable 'x' is unused."},
      {"%2 before %1", {"a", "b"}, "b before a"},
      {"%1 and %1", {"a"}, "a and a"},
      {"100%% sure: %1", {"a"}, "100% sure: a"},
      {"out of range %3 and zero %0: %1", {"a"}, "out of range %3 and zero %0: a"},
      {"ten %10 one %1", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, "ten j one a"},
      {"trailing %", {"a"}, "trailing % [a]"},
      {"no placeholder", {"a", "", "<subdiags>", "b"}, "no placeholder [a, b]"},
      {"no placeholder", {}, "no placeholder"},
      {"only %% percent", {"a"}, "only % percent [a]"},
      {"", {"a"}, "[a]"},
      {"huge %99999999999999999999 index", {"a"}, "huge %99999999999999999999 index"},
      {"%1", {"%2"}, "%2"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(zox::formatMessageText(c.text, c.parameters), c.expected);
  }
}

}  // namespace
