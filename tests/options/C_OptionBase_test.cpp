// The option kinds: reading values, reset, representation, the visitor, and the forget, undefine and echo kinds.
#include "options/C_OptionBase.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>

#include "options/C_CmdArgs.h"
#include "options/C_ConfigurationException.h"
#include "support/TestSupport.h"

namespace {

// Hands `text` to the option as an attached suffix (hasSuffix true) or as the next word of the main stream.
void give(C_OptionBase& option, std::string const& text, bool asSuffix = true) {
  // A value given as the next word gets a line feed so it ends like a word of the main stream; a
  // suffix is the rest of the option's own word.
  std::istringstream stream(asSuffix ? text : text + "\n");
  option.handleArgument(stream, C_HasSuffix(asSuffix));
}

// Values are given in order to one option, and the representation shows the result. For int,
// digits are read until the first other character ("12abc" gives 12, "abc" gives 0), and values
// out of range become INT_MAX or INT_MIN. For intlist, runs of consecutive values become ranges in
// the order given: "4,2,3" gives "4 2-3", and the reversed "5-3" gives "3-5". One leading '=' is
// dropped, so "==" lists as "=". For a single string or file name, the last value given wins.
TEST(OptionKindsTest, ReadingAndRepresentation) {
  struct Case {
    char const* kind;
    std::vector<std::string> values;
    std::string representation;
  } const cases[] = {
      {"bool", {}, "- (off)"},
      {"bool", {"+"}, "+ (on)"},
      {"bool", {"+", "-"}, "- (off)"},
      {"bool", {"+junk"}, "+ (on)"},
      {"int", {"=5"}, "5"},
      {"int", {" 12"}, "12"},
      {"int", {"-3"}, "-3"},
      {"int", {"12abc"}, "12"},
      {"int", {"abc"}, "0"},
      {"int", {"="}, "0"},
      {"int", {"99999999999"}, std::to_string(INT_MAX)},
      {"int", {"-99999999999"}, std::to_string(INT_MIN)},
      {"intlist", {}, ""},
      {"intlist", {"1-3", "7", "9,10"}, "1-3 7 9-10"},
      {"intlist", {"=5-3"}, "3-5"},
      {"intlist", {"4,2,3"}, "4 2-3"},
      {"string", {"=abc"}, "abc"},
      {"string", {"a", "b"}, "b"},
      {"stringlist", {}, ""},
      {"stringlist", {"x", "=y", "=="}, "x, y, =, "},
      {"filename", {"=dir/file.c"}, "dir/file.c"},
      {"filename", {"a.c", "b.c"}, "b.c"},
      {"filenamelist", {}, ""},
      {"filenamelist", {"a.c", "sub/b.c"}, "a.c, sub/b.c"},
  };
  for (Case const& k : cases) {
    SCOPED_TRACE(std::string(k.kind) + " " + k.representation);
    C_OptionBool b("b", false);
    C_OptionInt i("i", 0);
    C_OptionIntList il("il");
    C_OptionString s("s");
    C_OptionStringList sl("sl");
    C_OptionFilename f("f");
    C_OptionFilenameList fl("fl");
    std::string kind = k.kind;
    // All seven options are rebuilt for each case, so no case sees a value left over from an
    // earlier one.
    C_OptionBase& option = kind == "bool"         ? static_cast<C_OptionBase&>(b)
                           : kind == "int"        ? static_cast<C_OptionBase&>(i)
                           : kind == "intlist"    ? static_cast<C_OptionBase&>(il)
                           : kind == "string"     ? static_cast<C_OptionBase&>(s)
                           : kind == "stringlist" ? static_cast<C_OptionBase&>(sl)
                           : kind == "filename"   ? static_cast<C_OptionBase&>(f)
                                                  : static_cast<C_OptionBase&>(fl);
    for (std::string const& value : k.values) give(option, value);
    EXPECT_EQ(k.representation, option.getValueRepresentation());
    // isSet is true once any value has been given, even a value equal to the default.
    EXPECT_EQ(!k.values.empty(), option.isSet());
    // After resetOption the option is no longer counted as given.
    option.resetOption();
    EXPECT_FALSE(option.isSet());
  }
}

TEST(OptionKindsTest, ValueFromTheNextWord) {
  C_OptionInt number("maxerrors", 0);
  std::istringstream words("42\n-next\n");
  // Without a suffix the value comes from the next word, and only that word is taken: "-next" is
  // still left in the stream.
  number.handleArgument(words, C_HasSuffix(false));
  EXPECT_EQ(42, static_cast<int>(number));
  std::string rest;
  std::getline(words, rest);
  EXPECT_EQ("-next", rest);
}

TEST(OptionKindsTest, BooleanWithoutSuffixSwitchesOnAndReadsNothing) {
  C_OptionBool nogen("nogen", true);
  // Switching the option off first shows that the later true comes from the bare option and not
  // from its default.
  give(nogen, "-");
  EXPECT_FALSE(nogen);
  std::istringstream words("-other\n");
  // With no suffix the boolean turns on and takes nothing from the stream, so the next option's
  // '-' is still unread.
  nogen.handleArgument(words, C_HasSuffix(false));
  EXPECT_TRUE(nogen);
  EXPECT_TRUE(words.peek() == '-');
}

// Only the first character of a boolean suffix is checked ("+junk" above turns it on), so any
// other first character is rejected.
TEST(OptionKindsTest, RejectedValues) {
  struct Case {
    char const* suffix;
    char const* message;
  } const cases[] = {
      {"=-", "\nERROR: = is not a valid argument for option: nogen\n\n"},
      {"x+", "\nERROR: x is not a valid argument for option: nogen\n\n"},
      {" ", "\nERROR:  is not a valid argument for option: nogen\n\n"},
  };
  for (Case const& k : cases) {
    SCOPED_TRACE(k.suffix);
    C_OptionBool nogen("nogen", true);
    give(nogen, "-");
    try {
      // A rejected suffix throws C_InvalidArgValueException and leaves the value from the earlier
      // "-".
      give(nogen, k.suffix);
      ADD_FAILURE() << "no exception";
    } catch (C_InvalidArgValueException const& e) {
      EXPECT_STREQ(k.message, e.what());
    }
    EXPECT_FALSE(nogen);  // unchanged, but given
    EXPECT_TRUE(nogen.isSet());
  }
}

// Each of these ten kinds needs a value. An empty stream throws C_ValueExpectedException naming
// the option, and the option still counts as given.
TEST(OptionKindsTest, MissingValueNamesTheOption) {
  C_OptionInt i("maxerrors", 0);
  C_OptionIntList il("nomsg");
  C_OptionString s("url");
  C_OptionStringList sl("d");
  C_OptionFilename f("file");
  C_OptionFilenameList fl("i");
  C_OptionEcho e("echo");
  C_OptionUndef u("undef");
  C_OptionForget fo("forgetall");
  C_OptionVia v("via");
  C_OptionBase* options[] = {&i, &il, &s, &sl, &f, &fl, &e, &u, &fo, &v};
  for (C_OptionBase* option : options) {
    SCOPED_TRACE(option->getName());
    std::istringstream empty("");
    try {
      option->handleArgument(empty, C_HasSuffix(false));
      ADD_FAILURE() << "no exception";
    } catch (C_ValueExpectedException const& error) {
      EXPECT_EQ("\nERROR: Argument expected after " + option->getName() + "\n\n", error.what());
    }
    EXPECT_TRUE(option->isSet());
  }
}

TEST(OptionKindsTest, StringTellsNeverGivenFromGivenEmpty) {
  C_OptionString url("url");
  // A string that was never given returns a null c_str, which is not the same as an empty value.
  EXPECT_EQ(nullptr, url.c_str());
  // "=" gives an empty string: the '=' is dropped and nothing is left.
  give(url, "=");
  ASSERT_NE(nullptr, url.c_str());
  EXPECT_STREQ("", url.c_str());
  give(url, "x");
  EXPECT_STREQ("x", url.c_str());
  // Reset returns the string to never given, so it is null again.
  url.resetOption();
  EXPECT_EQ(nullptr, url.c_str());

  // A constructor default counts as a value, so c_str is not null even though nothing was given.
  C_OptionString style("style", "exdented");
  EXPECT_STREQ("exdented", style.c_str());
}

TEST(OptionKindsTest, BooleanDefaults) {
  C_OptionBool option("x", false);
  // Not given yet, so the new default takes effect at once.
  option.resetDefault(true);
  EXPECT_TRUE(option);
  give(option, "-");
  // The option is given now, so its given value false stays.
  option.resetDefault(true);
  EXPECT_FALSE(option);  // given: the value stays
  option = true;
  EXPECT_TRUE(option);
  // Reset falls back to true, the default set by resetDefault, not the false passed to the
  // constructor.
  option.resetOption();
  EXPECT_TRUE(option);
}

TEST(OptionKindsTest, AccessorsOfTheListKinds) {
  C_OptionIntList numbers("nomsg");
  // Set fills the list directly, and 4 and 5 still print as one range.
  numbers.Set({4, 5});
  EXPECT_EQ(2u, numbers.size());
  EXPECT_EQ("4-5", numbers.getValueRepresentation());

  C_OptionStringList texts("d");
  texts = C_OptionStringList::Values{"A", "B"};
  C_OptionStringList::Values other{"C"};
  // After the swap the option holds only "C" and other holds "A" and "B"; each entry prints
  // followed by ", ".
  texts.swap(other);
  EXPECT_EQ("C, ", texts.getValueRepresentation());

  C_OptionFilenameList files("i");
  give(files, "x/y.h");
  ASSERT_EQ(1u, files.size());
  // With one entry, begin and rbegin both reach it, and it keeps the relative path as given.
  EXPECT_EQ("x/y.h", files.begin()->getRelPath().getUTF8());
  EXPECT_EQ("x/y.h", files.rbegin()->getRelPath().getUTF8());
}

TEST(OptionKindsTest, EchoWritesWhenRead) {
  C_OptionEcho echo("echo");
  velktest::StreamCapture out(std::cout);
  // Each value is printed on its own line as soon as it is read, with a leading '=' dropped;
  // nothing is kept for the representation, yet size counts both values.
  give(echo, "=hello world");
  give(echo, "again");
  EXPECT_EQ("hello world\nagain\n", out.text());
  EXPECT_EQ("", echo.getValueRepresentation());
  EXPECT_EQ(2u, echo.size());
}

TEST(OptionKindsTest, ForgetAndUndefWithoutCmdArgsDoNoHarm) {
  C_OptionForget forget("forgetall");
  // Without an owning C_CmdArgs, forgetting a named option is refused with
  // C_InvalidArgValueException.
  EXPECT_THROW(give(forget, "maxerrors"), C_InvalidArgValueException);
  C_OptionUndef undef("undef");
  give(undef, "FOO");
  // The undefined name is not kept either.
  EXPECT_TRUE(undef.empty());
}

// Appends one label from each overload, showing which kind navigate dispatched to.
class KindVisitor : public C_OptionBaseVisitor {
 public:
  std::string seen;
  void visit(C_OptionBool const&) override { seen += "Bool "; }
  void visit(C_OptionEcho const&) override { seen += "Echo "; }
  void visit(C_OptionFilename const&) override { seen += "Filename "; }
  void visit(C_OptionFilenameList const&) override { seen += "FilenameList "; }
  void visit(C_OptionForget const&) override { seen += "Forget "; }
  void visit(C_OptionInt const&) override { seen += "Int "; }
  void visit(C_OptionIntList const&) override { seen += "IntList "; }
  void visit(C_OptionString const&) override { seen += "String "; }
  void visit(C_OptionStringList const&) override { seen += "StringList "; }
  void visit(C_OptionUndef const&) override { seen += "Undef "; }
  void visit(C_OptionVia const&) override { seen += "Via "; }
};

TEST(OptionKindsTest, NavigateCallsTheOwnKind) {
  C_OptionBool b("b", false);
  C_OptionEcho e("e");
  C_OptionFilename f("f");
  C_OptionFilenameList fl("fl");
  C_OptionForget fo("fo");
  C_OptionInt i("i", 0);
  C_OptionIntList il("il");
  C_OptionString s("s");
  C_OptionStringList sl("sl");
  C_OptionUndef u("u");
  C_OptionVia v("v");
  C_OptionBase const* options[] = {&b, &e, &f, &fl, &fo, &i, &il, &s, &sl, &u, &v};
  KindVisitor visitor;
  // The labels must follow the array order, one per option and each from its own kind's overload.
  for (C_OptionBase const* option : options) option->navigate(visitor);
  EXPECT_EQ("Bool Echo Filename FilenameList Forget Int IntList String StringList Undef Via ", visitor.seen);
}

}  // namespace
