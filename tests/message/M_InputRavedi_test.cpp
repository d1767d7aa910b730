/*
 * Feeds hand-built error-file bytes to M_InputRavedi and checks what it decodes. The fixture
 * writes each byte string as x.c.err in a temporary directory, then opens it for the source x.c
 * while capturing the standard error stream. The Loaded result copies the decoded diagnostic and
 * suppression ranges into vectors. ByteBuilder assembles the files: newFile gives the version and
 * header words, and firstLocation gives the bytes of a location defined for the first time.
 * Versions 0x7700 to 0x7900 decode as format 2 and the later ones as format 3; the cases cover
 * both layouts, refused versions, malformed input, nesting bounds, text conversion, suppressions
 * and how the error file is found.
 */
#include "message/M_InputRavedi.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTextCodec>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "message/M_ErrorFileException.h"
#include "message/M_IOFormat.h"
#include "message/M_ParamType.h"
#include "options/C_CmdArgs.h"
#include "options/C_OrphanHandler.h"
#include "reader/R_MemoryBuffer.h"
#include "reader/R_Read.h"
#include "reader/ReaderTestSupport.h"
#include "support/TestSupport.h"
#include "text/QL_Filename.h"

using velktest::ByteBuilder;

namespace {

QL_String utf8(std::string const& text) { return QL_String::createUTF8(text); }

// New-family header.
ByteBuilder newFile(unsigned version = 0x9600) {
  // A new-family header is the version word followed by one zero word. A file that stops after the
  // version alone is refused (the "no header word" case).
  ByteBuilder b;
  b.i32(version).i32(0);
  return b;
}

// A new location in a new session: index, file index 0 with its paths (when first), line, column, flags 0.
ByteBuilder& firstLocation(ByteBuilder& b, int index, std::string const& path, int line, int column) {
  return b.i32(index).i32(0).str(path).str(path).i32(line).i32(column).byte(0);
}

// The text of a string parameter, or "<not a string>".
std::string textOf(M_ParamType const& p) {
  // dynamic_cast yields null for any other parameter kind, so a list or message-list parameter
  // gives the placeholder text instead of failing the test.
  auto const* s = dynamic_cast<M_ParamStringType const*>(&p);
  return s ? std::string(s->text) : std::string("<not a string>");
}

// Holds the opened input and whatever open printed on the standard error stream. diagnostics() and
// suppressions() dereference input, so call them only after checking that input is set.
struct Loaded {
  U_BPtr<M_InputRavedi> input;
  std::string err;
  std::vector<U_BPtr<M_Diagnostic>> diagnostics() const {
    return std::vector<U_BPtr<M_Diagnostic>>(input->getDiagBegin(), input->getDiagEnd());
  }
  std::vector<U_BPtr<M_SuppressionRecord>> suppressions() const {
    return std::vector<U_BPtr<M_SuppressionRecord>>(input->getSuppBegin(), input->getSuppEnd());
  }
};

// Each test gets its own TempDir, so the files one test writes, x.c.err among them, never reach
// another test.
class M_InputRavediTest : public ::testing::Test {
 protected:
  // Writes bytes as an error file and opens it as its own source file, capturing the standard error stream.
  Loaded load(std::string const& bytes) { return loadFor(dir.file("x.c"), bytes); }
  // The capture covers only the open call, so err holds exactly what opening and decoding printed.
  // The error file always lies in the temporary directory, whatever source path is given.
  Loaded loadFor(std::string const& source, std::string const& bytes) {
    std::string path = dir.write("x.c.err", bytes);
    Loaded result;
    velktest::StreamCapture capture(std::cerr);
    result.input = M_InputRavedi::openForSourceFileWithErrorFile(utf8(source), utf8(path));
    result.err = capture.text();
    return result;
  }

  velktest::TempDir dir;
};

}  // namespace

// A file holding just the header loads as format 3 with no records. An empty file still loads, as
// format 5 with version 0, and prints nothing.
TEST_F(M_InputRavediTest, HeaderOnlyAndEmptyFiles) {
  // Twelve bytes are built and only the first 8 are kept: the version word and the header word,
  // with nothing after them.
  Loaded header = load(newFile().i32(0).bytes().substr(0, 8));
  ASSERT_TRUE(header.input.isSet());
  EXPECT_EQ(header.input->getFormat(), 3);
  EXPECT_EQ(header.input->version(), 0x9600u);
  EXPECT_TRUE(header.diagnostics().empty());
  EXPECT_TRUE(header.suppressions().empty());

  Loaded empty = load("");
  ASSERT_TRUE(empty.input.isSet());
  EXPECT_EQ(empty.input->getFormat(), 5);
  EXPECT_EQ(empty.input->version(), 0u);
  EXPECT_TRUE(empty.diagnostics().empty());
  EXPECT_EQ(empty.err, "");
}

TEST_F(M_InputRavediTest, FailuresGiveNull) {
  // The reading-error report that every case ending in "report" must begin with.
  std::string report = "caught a R_ReadingException in getNextMessage().\n  reason: Problems reading binary file.";
  ByteBuilder truncated = newFile().byte(2);
  // A diagnostic that stops right after its message number 5, before the flags and the parameter
  // count.
  firstLocation(truncated, 0, "/t.c", 1, 1).i32(5);
  ByteBuilder negativeList = newFile().byte(2);
  // The layout after the location is message number, flags, hard-error word and parameter count.
  // Then comes one parameter of kind 2, a string list, whose count is -1.
  firstLocation(negativeList, 0, "/t.c", 1, 1).i32(5).i32(0).i32(0).i32(1).byte(2).i32(-1);
  ByteBuilder hugeString = newFile().byte(2);
  // The string length is 0x7ffffff0, but only three bytes follow, so the claimed length runs far
  // past the end of the file.
  firstLocation(hugeString, 0, "/t.c", 1, 1).i32(5).i32(0).i32(0).i32(1).byte(1).i32(0x7ffffff0).raw("abc");
  ByteBuilder negativeMessages = newFile().byte(4).byte(1);
  // A record of type 4 and kind 1, followed by its tag location and tag, and then a message count
  // of -2.
  firstLocation(negativeMessages, 0, "/t.c", 1, 1).str("tag").i32(-2);
  // The very first location uses index 50000000, a slot that a file of this size could never fill
  // in order.
  ByteBuilder farLocation = newFile().byte(2).i32(50000000).i32(0).str("/t.c").str("t.c").i32(1).i32(1).byte(0);
  ByteBuilder deepMessages = newFile();
  deepMessages.byte(2);
  firstLocation(deepMessages, 0, "/t.c", 1, 1).i32(1).i32(0).i32(0).i32(1).byte(4).i32(1);
  // Each level refers back to location index 0 and holds a message list of one message. With
  // R_maxNestingDepth levels in the loop plus the first one, the nesting is one level past the
  // limit.
  for (int i = 0; i < R_maxNestingDepth; ++i) deepMessages.i32(0).i32(1).i32(0).i32(0).i32(1).byte(4).i32(1);
  deepMessages.i32(0).i32(1).i32(0).i32(0).i32(0);  // complete: only the depth is wrong

  struct Case {
    char const* name;
    std::string bytes;
    std::string errStart;  // expected beginning of the standard error output
  } cases[] = {
      {"too short for a version", std::string("\x00\x96", 2), ""},
      {"unknown version", ByteBuilder().i32(0x9700).bytes(), "Unknown error file format: id=9700\n"},
      {"no header word", ByteBuilder().i32(0x9600).bytes(), ""},
      {"unknown new record type", newFile().byte(3).bytes(), ""},
      {"unknown old record type", newFile(0x7900).i32(-1).bytes(), ""},
      {"input ends inside a diagnostic", truncated.bytes(), report},
      {"file change as the last record", newFile(0x7700).i32(1).str(std::string("b.h\0", 4)).bytes(), report},
      {"form 2 with list parameters", newFile(0x7800).i32(3).i32(1).i32(-1).i32(0).i32(9).i32(0).i32(0).i32(0).i32(1).bytes(), ""},
      {"negative string-list count", negativeList.bytes(), report},
      {"string longer than the file", hugeString.bytes(), report},
      {"negative suppression message count", negativeMessages.bytes(), report},
      {"location index the file could never fill", farLocation.bytes(), report},
      {"message lists nested too deep", deepMessages.bytes(), report},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    errno = ENOENT;  // left over from an earlier system call: no failure here is a system call's
    Loaded loaded = load(c.bytes);
    EXPECT_FALSE(loaded.input.isSet());
    EXPECT_EQ(loaded.err.substr(0, c.errStart.size()), c.errStart);
    // No failure message may mention errno, even though errno was set to ENOENT just before the
    // load.
    EXPECT_EQ(loaded.err.find("errno"), std::string::npos) << loaded.err;
    if (c.errStart.empty()) {
      EXPECT_EQ(loaded.err, "");
    }
  }

  // Opening a missing file, a path under a missing directory, or a directory each returns null.
  // None of these prints anything.
  velktest::StreamCapture capture(std::cerr);
  EXPECT_FALSE(M_InputRavedi::open(utf8(dir.file("missing.err"))).isSet());
  EXPECT_FALSE(M_InputRavedi::open(utf8(dir.path() + "/no/such/dir/x.err")).isSet());
  EXPECT_FALSE(M_InputRavedi::open(utf8(dir.path())).isSet()) << "a directory";
  EXPECT_EQ(capture.text(), "");
}

// The versions next to and between the accepted ones are refused as such, even with nothing after the header.
TEST_F(M_InputRavediTest, VersionsBesideTheAcceptedOnesAreRefused) {
  struct Case {
    unsigned version;
    char const* err;
  } const cases[] = {
      {0x7600, "Unknown error file format: id=7600\n"}, {0x7a00, "Unknown error file format: id=7a00\n"},
      {0x8000, "Unknown error file format: id=8000\n"}, {0x9000, "Unknown error file format: id=9000\n"},
      {0x9400, "Unknown error file format: id=9400\n"}, {0x9700, "Unknown error file format: id=9700\n"},
  };
  // Each version is written after nothing but its header, so it is refused for the version alone.
  for (auto const& c : cases) {
    SCOPED_TRACE(c.err);
    std::string path = dir.write("v.err", newFile(c.version).bytes());
    M_InputRavedi input;
    velktest::StreamCapture capture(std::cerr);
    try {
      // openFile throws M_BadErrorFileVersion carrying the version it read. The static open
      // catches that and returns null, and the check below confirms it.
      input.openFile(utf8(path));
      ADD_FAILURE() << "accepted";
    } catch (M_BadErrorFileVersion const& e) {
      EXPECT_EQ(e.getVersion(), c.version);
    }
    EXPECT_EQ(capture.text(), c.err);
    EXPECT_FALSE(M_InputRavedi::open(utf8(path)).isSet());
  }
}

// Message lists nest by recursion: deep nesting within the limit loads; however far past it the input goes, the
// file is refused with a reading error (just past it: the last case of FailuresGiveNull).
TEST_F(M_InputRavediTest, MessageListNestingIsBounded) {
  // A diagnostic holding `levels` message lists, each of one diagnostic, the innermost without parameters.
  auto nested = [](int levels) {
    // Layout: the root diagnostic has id 1. Each level adds one parameter holding a one-message
    // list whose message reuses location index 0 and has id i+2. The final zero word gives the
    // innermost message no parameters. With levels = 2 the ids run 1, 2, 3, so the innermost id is
    // levels+1.
    ByteBuilder b = newFile();
    b.byte(2);
    firstLocation(b, 0, "/deep.c", 1, 1).i32(1).i32(0).i32(0);
    for (int i = 0; i < levels; ++i) b.i32(1).byte(4).i32(1).i32(0).i32(i + 2).i32(0).i32(0);
    b.i32(0);
    return b.bytes();
  };
  struct Case {
    int levels;
    bool loads;
  } const cases[] = {{R_maxNestingDepth / 2, true}, {100 * R_maxNestingDepth, false}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.levels);
    Loaded loaded = load(nested(c.levels));
    ASSERT_EQ(loaded.input.isSet(), c.loads);
    if (!c.loads) {
      EXPECT_EQ(loaded.err, "caught a R_ReadingException in getNextMessage().\n  reason: Problems reading binary file.\n");
      continue;
    }
    // Walks down one message list per level and checks that each level holds exactly one message.
    M_Diagnostic const* d = loaded.diagnostics().at(0).pointer();
    for (int level = 0; level < c.levels; ++level) {
      ASSERT_EQ(d->parameters(), 1);
      auto const* list = dynamic_cast<M_ParamMsgListType const*>(&d->parameter(0));
      ASSERT_NE(list, nullptr);
      ASSERT_EQ(list->messages.size(), 1u);
      d = list->messages[0].pointer();
    }
    EXPECT_EQ(d->msgId, c.levels + 1);
    EXPECT_EQ(d->parameters(), 0);
  }
}

TEST_F(M_InputRavediTest, EveryVersionSelectsItsFamily) {
  struct Case {
    unsigned version;
    int format;
  } cases[] = {{0x7700, 2}, {0x7800, 2}, {0x7900, 2}, {0x8100, 3}, {0x8200, 3}, {0x9100, 3},
               {0x9200, 3}, {0x9300, 3}, {0x9500, 3}, {0x9600, 3}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.version);
    ByteBuilder b = newFile(c.version);
    if (c.format == 2) {
      b.i32(0).i32(4).i32(-1).i32(2).i32(77).str(std::string("hi\0", 3));
    } else {
      b.byte(2);
      // The same diagnostic in the new layout: a location at 4:3, message 77, zero flags, no hard
      // error, and one string parameter.
      firstLocation(b, 0, "/v.c", 4, 3).i32(77).i32(0).i32(0).i32(1).byte(1).str("hi");
    }
    Loaded loaded = load(b.bytes());
    ASSERT_TRUE(loaded.input.isSet());
    EXPECT_EQ(loaded.input->getFormat(), c.format);
    EXPECT_EQ(loaded.input->version(), c.version);
    auto diagnostics = loaded.diagnostics();
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0]->msgId, 77);
    EXPECT_EQ(diagnostics[0]->location.getLine(), 4);
    EXPECT_EQ(diagnostics[0]->location.getColumn(), 3);
    ASSERT_EQ(diagnostics[0]->parameters(), 1);
    EXPECT_EQ(textOf(diagnostics[0]->parameter(0)), "hi");
  }
}

TEST_F(M_InputRavediTest, EucVersionsConvertEveryStringButNoIdentifier) {
  QTextCodec* euc = QTextCodec::codecForName("EUC-JP");
  ASSERT_NE(euc, nullptr);
  std::string text = "\xe6\x97\xa5\xe6\x9c\xac";  // two Japanese characters in UTF-8
  QByteArray encoded = euc->fromUnicode(QString::fromUtf8(text.c_str()));
  std::string eucText(encoded.constData(), static_cast<size_t>(encoded.size()));
  // If the EUC-JP bytes equaled the UTF-8 bytes, the test could not tell conversion from no
  // conversion.
  ASSERT_NE(eucText, text);

  for (unsigned version : {0x9500u, 0x9600u}) {
    SCOPED_TRACE(version);
    ByteBuilder b = newFile(version);
    // Location flag byte 0x04 is followed by a macro-history entry, which is read by the next
    // line.
    b.byte(2).i32(0).i32(0).str("/" + eucText + ".c").str(eucText + ".c").i32(1).i32(1).byte(0x04);
    b.i32(1).i32(0).i32(2).i32(2).byte(0).i32(0).str(eucText).byte(0);  // macro entry: identifier bytes as they are
    // A diagnostic with message number 5, no flags, no hard error, and one string parameter in
    // EUC-JP bytes.
    b.i32(5).i32(0).i32(0).i32(1).byte(1).str(eucText);
    // A suppression record whose tag is the EUC-JP text; the test expects it to convert the same
    // way as the parameter.
    b.byte(4).byte(1).i32(0).str(eucText).i32(1).str("5").str("").byte(0).i32(1).byte(0);
    Loaded loaded = load(b.bytes());
    ASSERT_TRUE(loaded.input.isSet());
    // Version 0x9500 turns the EUC-JP bytes into the UTF-8 text, and 0x9600 keeps the bytes
    // unchanged. The macro identifier keeps its raw bytes in both versions.
    std::string expected = version == 0x9500 ? text : eucText;
    U_BPtr<M_Diagnostic> d = loaded.diagnostics().at(0);
    EXPECT_EQ(textOf(d->parameter(0)), expected);
    EXPECT_EQ(d->location.getFilename().getGivenPath().str(), expected + ".c");
    EXPECT_EQ(d->location.getMacroHistory().front().macro, U_getIdentifier(eucText.c_str()));
    EXPECT_EQ(loaded.suppressions().at(0)->getTag(), expected);
  }
}

TEST_F(M_InputRavediTest, OldFamilyMessages) {
  std::string source = dir.file("a.c");
  ByteBuilder b = newFile(0x7900);
  b.i32(0).i32(1).i32(-1).i32(0).i32(10).str(std::string("first\0", 6));           // form 0 in a.c
  b.i32(1).str(std::string("b.h\0", 4));                                          // file change ...
  b.i32(2).i32(3).i32(12).i32(0).i32(11).i32(1).str(std::string("\0", 1));        // ... form 1, flags 1
  b.i32(2).i32(4).i32(-1).i32(5).i32(12).i32(4).str("");                          // flags 4: nothing hidden
  b.i32(2).i32(5).i32(-1).i32(0).i32(13).i32(2).str("kept");                      // flags 2
  b.i32(3).i32(6).i32(-1).i32(0).i32(14).i32(0).i32(1).i32(2);                     // form 2 ...
  b.str(std::string("x\0", 2)).str(std::string("\0", 1)).i32(0);                  // ... two texts, no lists
  // Naming a.c as the source puts the first message, which names no file itself, in a.c.
  Loaded loaded = loadFor(source, b.bytes());
  ASSERT_TRUE(loaded.input.isSet());
  EXPECT_EQ(loaded.input->getFormat(), 2);
  auto d = loaded.diagnostics();
  ASSERT_EQ(d.size(), 5u);

  EXPECT_EQ(d[0]->msgId, 10);
  EXPECT_EQ(d[0]->location.getFilename().getGivenPath().str(), source);
  // Stored column 0 reads back as column 1. In the third message, stored column 5 reads back as 6.
  EXPECT_EQ(d[0]->location.getColumn(), 1);
  EXPECT_FALSE(d[0]->location.hasInclLocation());
  ASSERT_EQ(d[0]->parameters(), 1);
  EXPECT_EQ(textOf(d[0]->parameter(0)), "first");

  U_Location const& inB = d[1]->location;
  EXPECT_EQ(inB.getFilename().getGivenPath().str(), "b.h");
  EXPECT_EQ(inB.getLine(), 3);
  EXPECT_EQ(inB.getColumn(), 1);
  ASSERT_TRUE(inB.hasInclLocation());
  EXPECT_EQ(inB.getInclLocation().getFilename().getGivenPath().str(), source);
  EXPECT_EQ(inB.getInclLocation().getLine(), 12);
  EXPECT_EQ(inB.getInclLocation().getColumn(), 0);
  EXPECT_EQ(d[1]->parameters(), 0) << "a text of one NUL byte is no parameter";
  EXPECT_TRUE(d[1]->pragmaHidden);
  EXPECT_TRUE(d[1]->macroHidden);
  EXPECT_FALSE(d[1]->userHidden);

  EXPECT_EQ(d[2]->parameters(), 0) << "an empty text is no parameter";
  EXPECT_EQ(d[2]->location.getColumn(), 6);
  EXPECT_FALSE(d[2]->pragmaHidden || d[2]->userHidden || d[2]->macroHidden);

  EXPECT_TRUE(d[3]->userHidden);
  EXPECT_TRUE(d[3]->macroHidden);
  EXPECT_FALSE(d[3]->pragmaHidden);
  EXPECT_EQ(textOf(d[3]->parameter(0)), "kept");

  ASSERT_EQ(d[4]->parameters(), 2);
  EXPECT_EQ(textOf(d[4]->parameter(0)), "x");
  EXPECT_EQ(textOf(d[4]->parameter(1)), "");
  EXPECT_TRUE(d[4]->hardError);
  EXPECT_EQ(d[4]->location.getFilename().getGivenPath().str(), "b.h");
}

TEST_F(M_InputRavediTest, OnlyTheOldFamilyPlacesDiagnosticsByTheResolvedSource) {
  // The source is named through a symbolic link to its folder. The old family files its messages under the source
  // with the link resolved; a new-family file names every file itself, so the source's name plays no part.
  ASSERT_EQ(mkdir(dir.file("real").c_str(), 0755), 0);
  ASSERT_EQ(symlink(dir.file("real").c_str(), dir.file("link").c_str()), 0);
  std::string const source = dir.file("link") + "/a.c";
  // realpath resolves the link to the real folder. Passing nullptr makes it allocate the result,
  // which is then released with free.
  char* resolved = realpath(dir.file("real").c_str(), nullptr);
  ASSERT_NE(resolved, nullptr);
  std::string const realSource = std::string(resolved) + "/a.c";
  free(resolved);

  ByteBuilder old = newFile(0x7900);
  old.i32(0).i32(1).i32(-1).i32(0).i32(10).str(std::string("t\0", 2));
  Loaded loaded = loadFor(source, old.bytes());
  ASSERT_TRUE(loaded.input.isSet());
  auto d = loaded.diagnostics();
  ASSERT_EQ(d.size(), 1u);
  // The given path keeps the link as named, while the absolute path has the link resolved.
  EXPECT_EQ(d[0]->location.getFilename().getGivenPath().str(), source);
  EXPECT_EQ(d[0]->location.getFilename().getAbsPath().str(), realSource);

  ByteBuilder current = newFile();
  current.byte(2);
  // The new-family file names its own file, so its location ignores the linked source path
  // entirely.
  firstLocation(current, 0, "/elsewhere/b.c", 3, 4).i32(20).i32(0).i32(0).i32(0);
  loaded = loadFor(source, current.bytes());
  ASSERT_TRUE(loaded.input.isSet());
  d = loaded.diagnostics();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0]->location.getFilename().getAbsPath().str(), "/elsewhere/b.c");
  EXPECT_EQ(d[0]->location.getLine(), 3);
}

TEST_F(M_InputRavediTest, LongRunsOfFileChangesNeedNoDeepStack) {
  // Each file change is read together with the record after it; a long run of them must not nest calls.
  ByteBuilder b = newFile(0x7700);
  // Twenty thousand changes to b.h, one after another. The single message that follows must land
  // in b.h.
  for (int i = 0; i < 20000; ++i) b.i32(1).str(std::string("b.h\0", 4));
  b.i32(0).i32(1).i32(-1).i32(0).i32(10).str("");
  Loaded loaded = load(b.bytes());
  ASSERT_TRUE(loaded.input.isSet());
  ASSERT_EQ(loaded.diagnostics().size(), 1u);
  EXPECT_EQ(loaded.diagnostics()[0]->location.getFilename().getGivenPath().str(), "b.h");
}

TEST_F(M_InputRavediTest, NewFamilyDiagnosticBodies) {
  ByteBuilder b = newFile();
  b.byte(1).i32(3).raw("xyz");  // a session start with three skipped bytes
  b.byte(2);
  firstLocation(b, 0, "/n.c", 7, 2);
  b.i32(100).i32(3).i32(1).i32(4);                          // pragma- and user-hidden, hard error, 4 parameters
  b.byte(1).str("text");                                     // string
  b.byte(2).i32(2).str("l1").str("l2");                      // string list
  b.byte(4).i32(2);                                          // message list of two
  b.i32(0).i32(101).i32(0).i32(0).i32(1).byte(4).i32(1);     //   nested, holding a message list of one
  b.i32(0).i32(102).i32(0).i32(0).i32(0);                    //     innermost, no parameters
  b.i32(0).i32(103).i32(4).i32(0).i32(-5);                   //   flags 4 ignored; negative count: no parameters
  b.byte(4).i32(-1);                                         // negative message-list count: an empty list
  b.byte(8).i32(0).i32(200).i32(0).i32(0).i32(2);            // type 8 ...
  b.byte(3).byte(1).str("after kind 3");                     // ... a kind 3 carries nothing: the 1 is the next kind
  b.i32(-77);                                                // ... the trailer
  Loaded loaded = load(b.bytes());
  ASSERT_TRUE(loaded.input.isSet()) << loaded.err;
  auto d = loaded.diagnostics();
  // Only messages 100 and 200 are top-level diagnostics; 101 to 103 exist only inside message-list
  // parameters.
  ASSERT_EQ(d.size(), 2u);

  EXPECT_EQ(d[0]->msgId, 100);
  EXPECT_TRUE(d[0]->pragmaHidden);
  EXPECT_TRUE(d[0]->userHidden);
  EXPECT_FALSE(d[0]->macroHidden);
  EXPECT_TRUE(d[0]->hardError);
  ASSERT_EQ(d[0]->parameters(), 4);
  EXPECT_EQ(textOf(d[0]->parameter(0)), "text");
  auto const* list = dynamic_cast<M_ParamListType const*>(&d[0]->parameter(1));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->strings, (std::vector<U_String>{"l1", "l2"}));
  auto const* messages = dynamic_cast<M_ParamMsgListType const*>(&d[0]->parameter(2));
  ASSERT_NE(messages, nullptr);
  ASSERT_EQ(messages->messages.size(), 2u);
  EXPECT_EQ(messages->messages[0]->msgId, 101);
  // The nested message refers to location index 0, which is already defined, so it shares the
  // outer diagnostic's location object.
  EXPECT_TRUE(messages->messages[0]->location.isSameMemory(d[0]->location));
  auto const* inner = dynamic_cast<M_ParamMsgListType const*>(&messages->messages[0]->parameter(0));
  ASSERT_NE(inner, nullptr);
  ASSERT_EQ(inner->messages.size(), 1u);
  EXPECT_EQ(inner->messages[0]->msgId, 102);
  EXPECT_EQ(messages->messages[1]->msgId, 103);
  EXPECT_FALSE(messages->messages[1]->pragmaHidden || messages->messages[1]->userHidden);
  EXPECT_EQ(messages->messages[1]->parameters(), 0);
  auto const* emptyList = dynamic_cast<M_ParamMsgListType const*>(&d[0]->parameter(3));
  ASSERT_NE(emptyList, nullptr);
  EXPECT_TRUE(emptyList->messages.empty());

  EXPECT_EQ(d[1]->msgId, 200);
  ASSERT_EQ(d[1]->parameters(), 1);
  EXPECT_EQ(textOf(d[1]->parameter(0)), "after kind 3");
}

// A session start clears the location indices. Before it, index 0 can be reused by reference;
// after it, index 0 must be defined again in full.
TEST_F(M_InputRavediTest, SessionStartsRestartEveryIndex) {
  ByteBuilder b = newFile();
  b.byte(2);
  firstLocation(b, 0, "/one.c", 1, 1).i32(1).i32(0).i32(0).i32(0);
  b.byte(2).i32(0).i32(2).i32(0).i32(0).i32(0);  // index 0: the location of the first session
  // A session start that skips zero bytes.
  b.byte(1).i32(0);
  b.byte(2);
  firstLocation(b, 0, "/two.c", 2, 2).i32(3).i32(0).i32(0).i32(0);  // index 0 again: a full definition
  Loaded loaded = load(b.bytes());
  ASSERT_TRUE(loaded.input.isSet()) << loaded.err;
  auto d = loaded.diagnostics();
  ASSERT_EQ(d.size(), 3u);
  // Both diagnostics of the first session use index 0, so they share one location object.
  EXPECT_TRUE(d[1]->location.isSameMemory(d[0]->location));
  EXPECT_EQ(d[2]->location.getFilename().getGivenPath().str(), "/two.c");
  EXPECT_EQ(d[2]->location.getLine(), 2);
}

TEST_F(M_InputRavediTest, SuppressionRecords) {
  ByteBuilder b = newFile();
  b.byte(4).byte(1);
  // A suppression of kind 1 with tag "tag1" and two message pairs, ("10", "") and ("20", "25").
  firstLocation(b, 0, "/s.c", 3, 1).str("tag1").i32(2).str("10").str("").str("20").str("25").byte(9);
  // The start location is index 2. File index 0 already has its paths, so no paths follow.
  b.i32(2).i32(0).i32(4).i32(1).byte(0);  // start
  b.byte(1).i32(3).i32(0).i32(9).i32(1).byte(0);  // end
  // A suppression of kind 2 whose start is location index 0, the first record's tag location, and
  // which has no end location.
  b.byte(4).byte(2).i32(0).str("base").i32(0).byte(0).i32(0).byte(0);
  Loaded loaded = load(b.bytes());
  ASSERT_TRUE(loaded.input.isSet()) << loaded.err;
  auto s = loaded.suppressions();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0]->getKind(), 1u);
  EXPECT_EQ(s[0]->getTagLocation().getLine(), 3);
  EXPECT_EQ(s[0]->getTag(), "tag1");
  EXPECT_EQ(s[0]->getComment(), "");
  std::vector<std::pair<U_String, U_String>> messages{{"10", ""}, {"20", "25"}};
  EXPECT_EQ(s[0]->getMessages(), messages);
  EXPECT_EQ(s[0]->getStartLocation().getLine(), 4);
  EXPECT_EQ(s[0]->getEndLocation().getLine(), 9);
  EXPECT_EQ(s[1]->getKind(), 2u);
  EXPECT_TRUE(s[1]->getStartLocation().isSameMemory(s[0]->getTagLocation()));
  EXPECT_FALSE(s[1]->getEndLocation().hasData());
  // Suppression records are kept apart and never show up among the diagnostics.
  EXPECT_TRUE(loaded.diagnostics().empty());
}

TEST_F(M_InputRavediTest, FactoriesFindTheErrorFile) {
  std::string bytes = newFile().byte(2).bytes();
  ByteBuilder b = newFile().byte(2);
  firstLocation(b, 0, "/f.c", 1, 1).i32(42).i32(0).i32(0).i32(0);
  dir.write("out/main.c.err", b.bytes());
  std::string source = dir.file("src/main.c");
  // Looks for the error file in the given output directory, named after the source's last path
  // component. src/main.c therefore maps to out/main.c.err.
  U_BPtr<M_InputRavedi> input = M_InputRavedi::openForSourceFile(utf8(source), utf8(dir.file("out")));
  ASSERT_TRUE(input.isSet());
  EXPECT_EQ((*input->getDiagBegin())->msgId, 42);
  // Pointing at src finds nothing, because no main.c.err was written there.
  EXPECT_FALSE(M_InputRavedi::openForSourceFile(utf8(source), utf8(dir.file("src"))).isSet());
  EXPECT_TRUE(M_InputRavedi::open(utf8(dir.file("out/main.c.err"))).isSet());
}

// Every error file is read whole before it is decoded: one whose size the system reports as 0 is read to its end
// and loads exactly as the same bytes in a regular file. A file beyond R_maxFileInMemory, a FIFO and a device are
// refused (the first two without being read, the FIFO without being opened, so nothing blocks), without a word on
// the standard error stream.
TEST_F(M_InputRavediTest, EveryFileIsReadWholeUpToTheBound) {
  ByteBuilder b = newFile().byte(2);
  firstLocation(b, 0, "/z.c", 3, 4).i32(44).i32(0).i32(0).i32(1).byte(1).str("zero size");
  b.byte(2).i32(0).i32(45).i32(0).i32(1).i32(0);  // ends in a NUL byte, as the file whose size reads as 0 needs
  // Serves these bytes from a file whose reported size is 0; the comment above the test's first
  // record explains why that file must end in a NUL byte.
  velktest::ZeroSizeFile zeroSize(b.bytes());
  ASSERT_TRUE(zeroSize.ready());
  // The same bytes loaded from a regular file give the reference result.
  Loaded regular = load(b.bytes());
  ASSERT_TRUE(regular.input.isSet());
  std::vector<U_BPtr<M_Diagnostic>> const expected = regular.diagnostics();

  velktest::StreamCapture capture(std::cerr);
  U_BPtr<M_InputRavedi> input =
      M_InputRavedi::openForSourceFileWithErrorFile(utf8(dir.file("x.c")), utf8(zeroSize.path()));
  ASSERT_TRUE(input.isSet());
  std::vector<U_BPtr<M_Diagnostic>> const read(input->getDiagBegin(), input->getDiagEnd());
  ASSERT_EQ(read.size(), 2u);
  ASSERT_EQ(expected.size(), 2u);
  for (std::size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read[i]->msgId, expected[i]->msgId);
    EXPECT_EQ(read[i]->hardError, expected[i]->hardError);
    velktest::expectSameLocation(read[i]->location, expected[i]->location);
    ASSERT_EQ(read[i]->parameters(), expected[i]->parameters());
    for (int p = 0; p < read[i]->parameters(); ++p) {
      EXPECT_EQ(textOf(read[i]->parameter(p)), textOf(expected[i]->parameter(p)));
    }
  }
  EXPECT_EQ(textOf(read[0]->parameter(0)), "zero size");

  std::string const large = dir.write("large.err", newFile().bytes());
  // One byte past R_maxFileInMemory is enough for kTooLarge.
  ASSERT_EQ(::truncate(large.c_str(), static_cast<off_t>(R_maxFileInMemory) + 1), 0);
  std::string const fifo = dir.file("fifo.err");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Refused {
    std::string path;
    M_ErrorFileFailure::Kind kind;
  } const refused[] = {{large, M_ErrorFileFailure::kTooLarge},
                       {fifo, M_ErrorFileFailure::kNotRegularFile},
                       {"/dev/zero", M_ErrorFileFailure::kNotRegularFile}};
  for (Refused const& r : refused) {
    SCOPED_TRACE(r.path);
    M_ErrorFileFailure failure;
    // The optional M_ErrorFileFailure output says why open returned null.
    EXPECT_FALSE(M_InputRavedi::open(utf8(r.path), &failure).isSet());
    EXPECT_EQ(failure.kind, r.kind);
  }
  EXPECT_EQ(capture.text(), "");
}

TEST_F(M_InputRavediTest, DefaultOutputPathComesFromTheGlobalArguments) {
  ByteBuilder b = newFile().byte(2);
  firstLocation(b, 0, "/g.c", 1, 1).i32(43).i32(0).i32(0).i32(0);
  dir.write("global/g.c.err", b.bytes());

  velktest::EnvGuard bin("ZOCBIN", dir.path());
  std::string outputDir = dir.file("global");
  std::vector<char const*> words{"-outputpath", outputDir.c_str()};
  U_BPtr<C_CmdArgs> args(new C_CmdArgs("ruv", static_cast<int>(words.size()), words.data()));
  C_OrphanStringHandler orphans;
  args->process(orphans);
  // The previous global arguments are restored right after the open, before any ASSERT can return
  // early, so a failure cannot leave this test's settings in the globals.
  U_BPtr<C_CmdArgs> previous = C_CmdArgs::getGlobalPtr();
  args->assignToGlobalOptions();
  // Without an output directory argument, the path comes from the global "-outputpath", which
  // points to the folder that holds g.c.err.
  U_BPtr<M_InputRavedi> input = M_InputRavedi::openForSourceFile(utf8(dir.file("src/g.c")));
  C_CmdArgs::getGlobalPtr() = previous;
  ASSERT_TRUE(input.isSet());
  EXPECT_EQ((*input->getDiagBegin())->msgId, 43);
}
