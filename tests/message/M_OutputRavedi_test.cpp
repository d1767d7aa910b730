/*
 * Tests the error-file writer by reading its output back with M_InputRavedi. Diagnostics and
 * suppression records must come back in write order, equal field by field, including nested
 * message lists and composed locations. Sessions begin at create(), at append() and at
 * writeSessionStart(), and each records the indices of the first diagnostic and suppression that
 * follow it. The failure tests cover a wrong file version, a missing folder, names that are not
 * regular files, a full disk and damaged files to append to. They also check that the target
 * changes only when close() runs, and keeps its permissions and symbolic links.
 */
#include "message/M_OutputRavedi.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <cerrno>
#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "message/M_ErrorFileException.h"
#include "message/M_InputRavedi.h"
#include "message/M_ParamType.h"
#include "reader/R_ReadingException.h"
#include "reader/ReaderTestSupport.h"
#include "support/TestSupport.h"

using velktest::ByteBuilder;
using velktest::expectSameLocation;

namespace {

QL_String utf8(std::string const& text) { return QL_String::createUTF8(text); }

// A file name from its absolute path and the name as given.
U_Filename file(char const* abs, char const* given) { return U_Filename(abs, given); }

// Equality of two diagnostics as the file carries them: number, location, pragma/user-hidden, hard error and the
// parameters, nested message lists included.
void expectSameDiagnostic(M_Diagnostic const& a, M_Diagnostic const& b) {
  SCOPED_TRACE(a.msgId);
  EXPECT_EQ(a.msgId, b.msgId);
  expectSameLocation(a.location, b.location);
  EXPECT_EQ(a.pragmaHidden, b.pragmaHidden);
  EXPECT_EQ(a.userHidden, b.userHidden);
  EXPECT_EQ(a.hardError, b.hardError);
  ASSERT_EQ(a.parameters(), b.parameters());
  for (int i = 0; i < a.parameters(); ++i) {
    M_ParamType const& pa = a.parameter(i);
    M_ParamType const& pb = b.parameter(i);
    if (auto const* sa = dynamic_cast<M_ParamStringType const*>(&pa)) {
      auto const* sb = dynamic_cast<M_ParamStringType const*>(&pb);
      ASSERT_NE(sb, nullptr);
      EXPECT_EQ(sa->text, sb->text);
    } else if (auto const* la = dynamic_cast<M_ParamListType const*>(&pa)) {
      auto const* lb = dynamic_cast<M_ParamListType const*>(&pb);
      ASSERT_NE(lb, nullptr);
      EXPECT_EQ(la->strings, lb->strings);
    } else {
      auto const* ma = dynamic_cast<M_ParamMsgListType const*>(&pa);
      auto const* mb = dynamic_cast<M_ParamMsgListType const*>(&pb);
      ASSERT_NE(ma, nullptr);
      ASSERT_NE(mb, nullptr);
      ASSERT_EQ(ma->messages.size(), mb->messages.size());
      for (size_t j = 0; j < ma->messages.size(); ++j) expectSameDiagnostic(*ma->messages[j], *mb->messages[j]);
    }
  }
}

// Records are compared only through their getters, so fields without a getter are not checked.
void expectSameRecord(M_SuppressionRecord const& a, M_SuppressionRecord const& b) {
  EXPECT_EQ(a.getKind(), b.getKind());
  expectSameLocation(a.getTagLocation(), b.getTagLocation());
  EXPECT_EQ(a.getTag(), b.getTag());
  EXPECT_EQ(a.getMessages(), b.getMessages());
  expectSameLocation(a.getStartLocation(), b.getStartLocation());
  expectSameLocation(a.getEndLocation(), b.getEndLocation());
}

// Diagnostics that use every encodable feature: all parameter kinds, nested message lists, all flags, a location
// with every context property, repeated and shared locations.
std::vector<U_BPtr<M_Diagnostic>> sampleDiagnostics() {
  // The rich location is a header position included from main.c with a macro history, then moved
  // by a #line to gen.y, then instantiated and given a called-from site. Both sub and second use
  // it, so the writer meets the same location more than once.
  U_Filename mainC = file("/w/main.c", "main.c");
  U_Filename header = file("/w/h.h", "h.h");
  U_MacroHistory history;
  history.push_front(U_MacroHistoryNode(U_Location(mainC, 30, 4), U_getIdentifier("MACRO")));
  U_Location rich = U_Location(U_Location(mainC, 2, 1), header, 12, 7, history)
                        .addHashLine(file("/w/gen.y", "gen.y"), 400)
                        .instantiateLocation(U_Location(mainC, 50, 1), U_getObjectDisplayName("T<int>"))
                        .addCalledFromLocation(U_Location(mainC, 60, 3));

  U_BPtr<M_Diagnostic> first(new M_Diagnostic(1001, U_Location(mainC, 5, 9)));
  // Three string-kind parameters: plain text, a list with an empty middle string, and an empty
  // string.
  first->addParameter(M_createParamType(U_String("a text")));
  first->addParameter(M_createParamType(std::vector<U_String>{"x", "", "z"}));
  first->addParameter(M_createParamType(U_String("")));
  first->pragmaHidden = true;

  U_BPtr<M_Diagnostic> innermost(new M_Diagnostic(3, U_Location(header, 1, 1)));
  innermost->hardError = true;
  // sub carries innermost as a parameter. Once sub is placed in second's list, the nesting is two
  // levels deep.
  U_BPtr<M_Diagnostic> sub(new M_Diagnostic(2, rich));
  sub->addParameter(innermost);
  sub->setUserHidden(true);
  U_BPtr<M_Diagnostic> second(new M_Diagnostic(1002, rich));
  M_DiagnosticMsgList list;
  list.push_back(sub);
  list.push_back(U_BPtr<M_Diagnostic>(new M_Diagnostic(4, U_Location(mainC, 5, 9))));
  second->addParameter(list);
  // An empty message list must also survive the round trip.
  second->addParameter(M_DiagnosticMsgList());
  second->hardError = true;
  second->pragmaHidden = true;
  second->setUserHidden(true);

  // Written last, after located diagnostics; RoundTrip expects this diagnostic back with no
  // location.
  U_BPtr<M_Diagnostic> unlocated(new M_Diagnostic(1003));
  return {first, second, unlocated};
}

std::vector<U_BPtr<M_SuppressionRecord>> sampleRecords() {
  U_Filename s = file("/w/s.c", "s.c");
  // The second pair carries two strings; the first has an empty second string.
  std::vector<std::pair<U_String, U_String>> messages{{"10", ""}, {"20", "30"}};
  return {U_BPtr<M_SuppressionRecord>(new M_SuppressionRecord(1, U_Location(s, 3, 1), "tag", "comment", messages,
                                                              U_Location(s, 4, 1), U_Location(s, 9, 1))),
          U_BPtr<M_SuppressionRecord>(new M_SuppressionRecord(2, U_Location(s, 3, 1), "", "", {},
                                                              U_Location(s, 7, 2), U_Location()))};
}

}  // namespace

TEST(M_OutputRavedi, RoundTrip) {
  velktest::TempDir dir;
  std::string path = dir.file("main.c.err");
  auto diagnostics = sampleDiagnostics();
  auto records = sampleRecords();
  {
    // The inner block ends the writer's scope after close(), before the file is read.
    U_BPtr<M_OutputRavedi> out = M_OutputRavedi::create(utf8(path));
    for (auto const& d : diagnostics) out->writeDiagnostic(*d);
    out->writeSuppression(*records[0]);
    // Starts a second session after three diagnostics and one record. Its skippedBytes of 7 is the
    // length of "payload".
    out->writeSessionStart("payload");
    out->writeSuppression(*records[1]);
    // Read back as the fourth diagnostic, equal to diagnostics[1] in every field compared here.
    out->writeDiagnostic2(*diagnostics[1], 99);
    out->close();
  }
  U_BPtr<M_InputRavedi> in = M_InputRavedi::open(utf8(path));
  ASSERT_TRUE(in.isSet());
  // The reader reports the version 0x9600 and format 3 of a file written by create().
  EXPECT_EQ(in->version(), 0x9600u);
  EXPECT_EQ(in->getFormat(), 3);
  std::vector<U_BPtr<M_Diagnostic>> back(in->getDiagBegin(), in->getDiagEnd());
  ASSERT_EQ(back.size(), 4u);
  for (size_t i = 0; i < 3; ++i) expectSameDiagnostic(*back[i], *diagnostics[i]);
  expectSameDiagnostic(*back[3], *diagnostics[1]);
  std::vector<U_BPtr<M_SuppressionRecord>> backRecords(in->getSuppBegin(), in->getSuppEnd());
  ASSERT_EQ(backRecords.size(), 2u);
  expectSameRecord(*backRecords[0], *records[0]);
  expectSameRecord(*backRecords[1], *records[1]);
  // The session written by create() and the one with the payload, each with the records that preceded it.
  auto const& sessions = in->getSessions();
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(sessions[0].firstDiagnostic, 0u);
  EXPECT_EQ(sessions[0].firstSuppression, 0u);
  EXPECT_EQ(sessions[1].firstDiagnostic, 3u);
  EXPECT_EQ(sessions[1].firstSuppression, 1u);
  EXPECT_EQ(sessions[1].skippedBytes, 7);
}

TEST(M_OutputRavedi, EntityParametersBecomeTheirDisplayName) {
  velktest::TempDir dir;
  std::string path = dir.file("e.err");
  M_Diagnostic d(7, U_Location(file("/e.c", "e.c"), 1, 1));
  // An entity parameter is stored as text: the short name when unqualified ("f"), the qualified
  // name otherwise ("ns::f").
  d.addParameter(U_getObjectDisplayName("f", "ns::f"), M_ParamQualified(false));
  d.addParameter(U_getObjectDisplayName("f", "ns::f"), M_ParamQualified(true));
  U_BPtr<M_OutputRavedi> out = M_OutputRavedi::create(utf8(path));
  out->writeDiagnostic(d);
  out->close();
  U_BPtr<M_InputRavedi> in = M_InputRavedi::open(utf8(path));
  ASSERT_TRUE(in.isSet());
  M_Diagnostic const& back = **in->getDiagBegin();
  ASSERT_EQ(back.parameters(), 2);
  EXPECT_EQ(dynamic_cast<M_ParamStringType const&>(back.parameter(0)).text, "f");
  EXPECT_EQ(dynamic_cast<M_ParamStringType const&>(back.parameter(1)).text, "ns::f");
}

TEST(M_OutputRavedi, AppendStartsANewSession) {
  velktest::TempDir dir;
  std::string path = dir.file("a.err");
  M_Diagnostic d1(1, U_Location(file("/one.c", "one.c"), 1, 1));
  M_Diagnostic d2(2, U_Location(file("/two.c", "two.c"), 2, 2));
  // The second append starts a new session. One diagnostic lies before it, so its firstDiagnostic
  // is 1.
  U_BPtr<M_OutputRavedi> first = M_OutputRavedi::append(utf8(path));  // a missing file gets its header
  first->writeDiagnostic(d1);
  first->close();
  U_BPtr<M_OutputRavedi> second = M_OutputRavedi::append(utf8(path));
  second->writeDiagnostic(d2);
  second->writeDiagnostic(d1);
  second->close();
  U_BPtr<M_InputRavedi> in = M_InputRavedi::open(utf8(path));
  ASSERT_TRUE(in.isSet());
  std::vector<U_BPtr<M_Diagnostic>> back(in->getDiagBegin(), in->getDiagEnd());
  ASSERT_EQ(back.size(), 3u);
  expectSameDiagnostic(*back[0], d1);
  expectSameDiagnostic(*back[1], d2);
  expectSameDiagnostic(*back[2], d1);
  ASSERT_EQ(in->getSessions().size(), 2u);
  EXPECT_EQ(in->getSessions()[1].firstDiagnostic, 1u);
}

namespace {

// The errno carried nested in a writer's exception, or 0 when none is.
int nestedSystemError(M_BadFileOpenException const& e) {
  try {
    std::rethrow_if_nested(e);
  } catch (std::system_error const& cause) {
    return cause.code().value();
  } catch (...) {
    return -1;
  }
  return 0;
}

}  // namespace

TEST(M_OutputRavedi, Failures) {
  velktest::TempDir dir;
  // An 8-byte file holding only another version number and a zero. Appending must refuse it and
  // leave the size at 8.
  std::string old = dir.write("old.err", ByteBuilder().i32(0x9500).i32(0).bytes());
  try {
    M_OutputRavedi::append(utf8(old));
    ADD_FAILURE() << "appending to another version";
  } catch (M_BadVersionForAppendException const& e) {
    EXPECT_STREQ(e.what(),
                 "Cannot append to error file with incorrect version.  Error file has version: 9500. Expected: 9600\n");
  }
  EXPECT_EQ(velktest::readFile(old).size(), 8u) << "the file is left alone";

  std::string missingDir = dir.path() + "/no/such/x.err";
  try {
    // The folder does not exist, so the nested system error is ENOENT.
    M_OutputRavedi::create(utf8(missingDir));
    ADD_FAILURE() << "creating in a missing folder";
  } catch (M_BadFileOpenException const& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot write error file '" + missingDir + "'.");
    EXPECT_EQ(nestedSystemError(e), ENOENT) << "the cause travels with the exception";
  }

  // A record opening with a location the session cannot express yet is refused before anything is written.
  std::string path = dir.file("u.err");
  U_BPtr<M_OutputRavedi> out = M_OutputRavedi::create(utf8(path));
  // A diagnostic without a location as the session's first record throws invalid_argument. The
  // file is left with no diagnostics, as the read below confirms.
  EXPECT_THROW(out->writeDiagnostic(M_Diagnostic(5)), std::invalid_argument);
  out->close();
  // A second close() must not throw; an exception here would fail the test.
  out->close();
  // Writing after close() throws M_BadIntWriteException.
  EXPECT_THROW(out->writeDiagnostic(M_Diagnostic(5, U_Location(file("/u.c", "u.c"), 1, 1))), M_BadIntWriteException);
  U_BPtr<M_InputRavedi> in = M_InputRavedi::open(utf8(path));
  ASSERT_TRUE(in.isSet());
  EXPECT_EQ(in->getDiagBegin(), in->getDiagEnd());

  // A name that exists but is no regular file cannot be replaced by renaming: refused at once, left alone.
  for (std::string const& special : {std::string("/dev/full"), dir.path()}) {
    SCOPED_TRACE(special);
    struct stat before;
    ASSERT_EQ(::stat(special.c_str(), &before), 0);
    for (bool append : {false, true}) {
      try {
        append ? M_OutputRavedi::append(utf8(special)) : M_OutputRavedi::create(utf8(special));
        ADD_FAILURE() << "replacing a name that is no regular file";
      } catch (M_BadFileOpenException const& e) {
        EXPECT_EQ(nestedSystemError(e), special == dir.path() ? EISDIR : EINVAL);
      }
    }
    struct stat after;
    ASSERT_EQ(::stat(special.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
}

namespace {

// The names in a directory, "." and ".." left out, sorted.
std::vector<std::string> listNames(std::string const& directory) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(directory.c_str())) {
    while (dirent* entry = ::readdir(d)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A small good error file: two diagnostics and a suppression record.
void writeGoodFile(std::string const& path) {
  // Writes through create() and close(), so the file exists only once close() has run.
  U_BPtr<M_OutputRavedi> out = M_OutputRavedi::create(utf8(path));
  for (auto const& d : sampleDiagnostics()) out->writeDiagnostic(*d);
  out->writeSuppression(*sampleRecords()[0]);
  out->close();
}

std::size_t diagnosticsIn(std::string const& path) {
  U_BPtr<M_InputRavedi> in = M_InputRavedi::open(utf8(path));
  // Counts diagnostics by iterator difference. A file that fails to open counts as 0.
  return in.isSet() ? static_cast<std::size_t>(in->getDiagEnd() - in->getDiagBegin()) : 0;
}


}  // namespace

// A disk that fills up while the file is written: the exception tells, the good file that was there is kept byte
// for byte, and nothing else is left behind (the space of the failed attempt is free again).
TEST(M_OutputRavedi, AFullDiskLeavesThePreviousFileAsItWas) {
  velktest::TempDir dir;
  velktest::SmallDisk disk(dir.file("disk"));
  // The full-disk cases need a small mounted file system; without one the test is skipped.
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small file system is not permitted here";
  std::string const good = disk.file("good.c.err");
  writeGoodFile(good);
  std::string const goodBytes = velktest::readFile(good);
  ASSERT_EQ(diagnosticsIn(good), 3u);

  U_Filename big = file("/w/big.c", "big.c");
  struct Case {
    char const* name;
    std::string path;
    bool append;
  } const cases[] = {
      {"create over a good file", good, false},
      {"append to a good file", good, true},
      {"create a new file", disk.file("new.c.err"), false},
  };
  // Each case writes 2000 diagnostics, each with a 100-character parameter. The failure may show
  // at open, with ENOSPC nested, or later as another error-file exception. Afterwards the good
  // file is unchanged byte for byte, and no temporary file or new.c.err remains.
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    bool failed = false;
    try {
      U_BPtr<M_OutputRavedi> out = c.append ? M_OutputRavedi::append(utf8(c.path)) : M_OutputRavedi::create(utf8(c.path));
      // About 200 KB of records for a 64 KB disk.
      for (int i = 0; i < 2000; ++i) {
        M_Diagnostic d(i, U_Location(big, i + 1, 1));
        d.addParameter(M_createParamType(U_String(100, 'x')));
        out->writeDiagnostic(d);
      }
      out->close();
    } catch (M_BadFileOpenException const& e) {
      failed = true;
      EXPECT_EQ(nestedSystemError(e), ENOSPC);
    } catch (M_ErrorFileException const&) {
      failed = true;
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(velktest::readFile(good), goodBytes);
    EXPECT_EQ(listNames(disk.file("")), std::vector<std::string>{"good.c.err"});
  }
  EXPECT_EQ(diagnosticsIn(good), 3u);
  // The space of the failed attempts is free again.
  writeGoodFile(disk.file("again.c.err"));
  EXPECT_EQ(diagnosticsIn(disk.file("again.c.err")), 3u);
}

// Appending needs a file that reads to its end: records behind damage could never be read. The file is refused with
// the reading error and left as it was.
TEST(M_OutputRavedi, AppendRefusesADamagedFile) {
  velktest::TempDir dir;
  writeGoodFile(dir.file("model.err"));
  std::string const goodBytes = velktest::readFile(dir.file("model.err"));
  struct Case {
    char const* name;
    std::string bytes;
  } const cases[] = {
      {"cut inside the last record", goodBytes.substr(0, goodBytes.size() - 3)},
      {"cut inside the header", goodBytes.substr(0, 6)},
      {"an unknown record type", goodBytes + "\x7f"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own directory, so listNames sees only this case's file.
    velktest::TempDir target;
    std::string const path = target.write("a.c.err", c.bytes);
    velktest::StreamCapture err(std::cerr);
    bool refused = false;
    std::string why;
    try {
      // Opening for append reads the whole file first. Either a reading error or an error-file
      // exception counts as a refusal.
      M_OutputRavedi::append(utf8(path))->close();
    } catch (R_ReadingException const& e) {
      refused = true;
      why = e.what();
    } catch (M_ErrorFileException const& e) {
      refused = true;
      why = e.what();
    }
    EXPECT_TRUE(refused);
    // The damage is the file's: no system call failed, so no errno is named.
    EXPECT_EQ(why.find("errno"), std::string::npos) << why;
    EXPECT_EQ(velktest::readFile(path), c.bytes);
    EXPECT_EQ(listNames(target.path()), std::vector<std::string>{"a.c.err"});
  }
}

// Only close() puts the new file in place: an output dropped without it leaves the file named as it was, and no
// temporary file. A replaced file keeps its permissions, and a symbolic link keeps pointing at the file it names.
TEST(M_OutputRavedi, OnlyCloseReplacesTheFile) {
  velktest::TempDir dir;
  std::string const good = dir.file("good.err");
  writeGoodFile(good);
  std::string const goodBytes = velktest::readFile(good);
  M_Diagnostic extra(9, U_Location(file("/x.c", "x.c"), 1, 1));
  for (bool append : {false, true}) {
    SCOPED_TRACE(append ? "append" : "create");
    U_BPtr<M_OutputRavedi> out = append ? M_OutputRavedi::append(utf8(good)) : M_OutputRavedi::create(utf8(good));
    out->writeDiagnostic(extra);
    // Dropping the writer without close() leaves the file as it was.
    out = U_BPtr<M_OutputRavedi>();
    EXPECT_EQ(velktest::readFile(good), goodBytes);
  }
  // The writer is destroyed at the end of this statement without close(). Afterwards the directory
  // holds neither never.err nor any temporary file.
  M_OutputRavedi::create(utf8(dir.file("never.err")))->writeDiagnostic(extra);
  EXPECT_EQ(listNames(dir.path()), std::vector<std::string>{"good.err"});

  // Mode 0640 and a relative link are set up so the test can check that appending through the link
  // keeps both.
  ASSERT_EQ(::chmod(good.c_str(), 0640), 0);
  ASSERT_EQ(::symlink("good.err", dir.file("link.err").c_str()), 0);
  U_BPtr<M_OutputRavedi> out = M_OutputRavedi::append(utf8(dir.file("link.err")));
  out->writeDiagnostic(extra);
  out->close();
  struct stat link;
  ASSERT_EQ(::lstat(dir.file("link.err").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  struct stat target;
  ASSERT_EQ(::stat(good.c_str(), &target), 0);
  EXPECT_EQ(target.st_mode & 07777, 0640u);
  // The three diagnostics from writeGoodFile plus the one appended through the link make 4.
  EXPECT_EQ(diagnosticsIn(good), 4u);
  EXPECT_EQ(listNames(dir.path()), (std::vector<std::string>{"good.err", "link.err"}));
}
