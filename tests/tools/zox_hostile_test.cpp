// zox as a process on hostile input: special files where regular files belong (a FIFO must not block, a device must
// not be read forever), error files whose shared location histories or deep message lists describe far more than
// they hold (a cut history ends with zox's own note in every form), names and texts full of control characters (the
// terminal sees none of them). Every run has a time limit, so that a regression fails instead of hanging the suite.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "output/HtmlWriter.h"
#include "output/TextSafety.h"
#include "location/U_LocationData.h"
#include "message/M_OutputRavedi.h"
#include "message/M_ParamType.h"
#include "message/M_SubMsgs.h"
#include "message/M_SuppressionRecord.h"
#include "support/HostileFiles.h"
#include "support/TestSupport.h"

namespace {

std::string const kZox = VELK_ZOX_EXE;

using ZoxRun = velktest::CommandRun;

std::string quote(std::string const& s) { return "'" + s + "'"; }

ZoxRun runZox(std::string const& arguments, std::string const& input = "/dev/null") {
  return velktest::runCommand("env ZOCPPBIN= timeout 60 " + quote(kZox) + " " + arguments + " <" + quote(input));
}

// Runs zox with the arguments in directory dir.
ZoxRun runZoxIn(std::string const& dir, std::string const& arguments) {
  return velktest::runCommand("cd " + quote(dir) + " && env ZOCPPBIN= timeout 60 " + quote(kZox) + " " + arguments +
                              " </dev/null");
}

std::size_t count(std::string const& text, std::string const& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

TEST(ZoxHostileTest, SpecialFilesAreRefusedWithoutBlocking) {
  velktest::TempDir dir;
  std::string const out = dir.path() + "/out";
  dir.write("out/.keep", "");
  velktest::writeDeepMessageListFile(dir.file("out/good.c.err"), 2);
  ASSERT_EQ(::mkfifo(dir.file("out/fifo.c.err").c_str(), 0600), 0);
  std::string const fifo = dir.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string const list = dir.write("list.txt", "good.c\n");
  std::string manyNames;
  for (int i = 0; i <= (1 << 22); ++i) manyNames += "x\n";
  std::string const manyLines = dir.write("many.txt", manyNames);
  std::string const report = "report --output-dir " + quote(out) + " ";

  struct Case {
    std::string arguments;
    std::string input;
    int status;
    std::string message;  // expected on the standard error stream
    bool reportsGood;     // the good error file is still reported
  };
  Case const cases[] = {
      {report + "good.c fifo.c", "/dev/null", 3,
       "zox: cannot load error file '" + out + "/fifo.c.err' of 'fifo.c': not a regular file", true},
      {"dump " + quote(out + "/fifo.c.err") + " " + quote(out + "/good.c.err"), "/dev/null", 3,
       "zox: cannot read error file '" + out + "/fifo.c.err': not a regular file", true},
      {"dump /dev/zero", "/dev/null", 3, "zox: cannot read error file '/dev/zero': not a regular file", false},
      {report + "--msg-file " + quote(fifo) + " good.c", "/dev/null", 2,
       "zox: cannot read message file '" + fifo + "': not a regular file", false},
      {report + "--msg-file /dev/zero good.c", "/dev/null", 2,
       "zox: cannot read message file '/dev/zero': not a regular file", false},
      {report + "--sources-from /dev/zero", "/dev/null", 2,
       "zox: cannot read the source list '/dev/zero': not a regular file", false},
      {report + "--sources-from " + quote(fifo), "/dev/null", 2,
       "zox: cannot read the source list '" + fifo + "': not a regular file", false},
      {report + "--baseline " + quote(fifo) + " good.c", "/dev/null", 2,
       "zox: cannot open the baseline '" + fifo + "': not a regular file", false},
      {report + "--compile-commands " + quote(fifo), "/dev/null", 2,
       "zox: cannot open the compilation database '" + fifo + "': not a regular file", false},
      {report + "--sources-from -", "/dev/zero", 2,
       "zox: cannot read the source list '-': a line is longer than 64 KiB", false},
      {report + "--sources-from -", manyLines, 2,
       "zox: cannot read the source list '-': more than 4194304 sources", false},
      {report + "--sources-from -", list, 0, "", true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.arguments + " <" + c.input);
    ZoxRun const run = runZox(c.arguments, c.input);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (!c.message.empty()) { EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err; }
    EXPECT_EQ(run.out.find("deep.c:1:1") != std::string::npos, c.reportsGood) << run.out;
  }
}

TEST(ZoxHostileTest, SharedLocationHistoryGivesBoundedOutput) {
  velktest::TempDir dir;
  int const levels = 40;
  velktest::writeSharedHistoryFile(dir.file("shared.c.err"), levels);
  std::size_t const input = velktest::readFile(dir.file("shared.c.err")).size();
  ASSERT_LT(input, 4096u);
  std::string const report = "report --output-dir " + quote(dir.path()) + " shared.c --format ";
  std::string const msgFile = " --msg-file " + quote(std::string(VELK_SOURCE_DIR) + "/examples/config/duver.msg");
  // The marker is a note of zox's own, with or without a message file (never "Unknown error" or "(text unknown)").
  std::string const note = std::string(M_locationHistoryCutText) + ": this history holds more than " +
                           std::to_string(M_maxLocationSubMsgs) + " records; the rest is left out";

  struct Case {
    std::string arguments;
    std::string marker;          // once per cut record
    std::string record;          // once per line or record of the output
    std::size_t linesPerRecord;  // the record's own lines besides its history
    std::string level;           // once per cut record too, when set
  };
  Case const cases[] = {
      {"dump " + quote(dir.file("shared.c.err")), std::string("... ") + M_locationHistoryCutText, "\n", 3, ""},
      {report + "text", "<no location>: note: " + note + " [note 0]\n", "\n", 1, ""},
      {report + "text" + msgFile, "<no location>: note: " + note + " [note 0]\n", "\n", 1, ""},
      {report + "json", "\"message\": \"" + note + "\"", "\"messageNumber\"", 1, "\"levelName\": \"note\""},
      {report + "json" + msgFile, "\"message\": \"" + note + "\"", "\"messageNumber\"", 1,
       "\"levelName\": \"note\""},
      {report + "sarif" + msgFile, "\"text\":\"note 0: " + note + ".\"", "\"message\"", 1, ""},
      {report + "html" + msgFile, "<span class=\"msg\">" + zox::htmlText(note) + "</span>", "<li", 1, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.arguments);
    ZoxRun const run = runZox(c.arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    std::size_t const cut = count(run.out, c.marker);
    EXPECT_GT(cut, 30u) << "the deep levels are cut, each once";
    EXPECT_LE(cut, static_cast<std::size_t>(levels));
    EXPECT_EQ(count(run.out, std::string("[") + M_locationHistoryCutText + "]"), 0u) << "listed as a parameter";
    if (!c.level.empty()) { EXPECT_EQ(count(run.out, c.level), cut); }
    // At most the bound of history entries per record, plus the marker (a few lines of header and summary aside).
    EXPECT_LE(count(run.out, c.record), levels * (M_maxLocationSubMsgs + 1 + c.linesPerRecord) + 10)
        << "output of " << run.out.size() << " bytes for " << input << " bytes";
  }
}

TEST(ZoxHostileTest, DumpOfDeepMessageListsIsLinearInTheDepth) {
  velktest::TempDir dir;
  struct Case {
    int depth;
    std::size_t bytes = 0;
  };
  Case cases[] = {{250}, {500}, {998}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.depth);
    std::string const file = dir.file("deep" + std::to_string(c.depth) + ".err");
    velktest::writeDeepMessageListFile(file, c.depth);
    ZoxRun const run = runZox("dump " + quote(file));
    ASSERT_EQ(run.status, 0) << run.err;
    // Every level is shown, the deepest too, each with a representation of its own diagnostic only.
    EXPECT_EQ(count(run.out, ": /h/deep.c:1:1: Msg=100 #params="), static_cast<std::size_t>(c.depth) + 1);
    // Beyond the indentation limit the label carries the depth: the deepest message is at depth 1 + 2 * depth.
    EXPECT_NE(run.out.find("message 1 (depth " + std::to_string(1 + 2 * c.depth) + ")"), std::string::npos);
    c.bytes = run.out.size();
  }
  // Output per level stays the same from depth 250 to depth 998 (quadratic output would grow fourfold).
  double const perLevelShallow = static_cast<double>(cases[0].bytes) / cases[0].depth;
  double const perLevelDeep = static_cast<double>(cases[2].bytes) / cases[2].depth;
  EXPECT_LT(perLevelDeep, perLevelShallow * 1.3) << cases[0].bytes << " bytes at depth 250, " << cases[2].bytes
                                                << " at depth 998";
}

// The first byte of text that a terminal would act on (a C0 control other than the line feed ending a line, DEL, a
// C1 control U+0080 to U+009F) or that is not UTF-8, described; empty when there is none.
std::string terminalHazard(std::string const& text) {
  if (!zox::isValidUtf8(text.data(), text.size())) return "ill-formed UTF-8";
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char const c = static_cast<unsigned char>(text[i]);
    unsigned char const next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if ((c < 0x20 && c != '\n') || c == 0x7F || (c == 0xC2 && next >= 0x80 && next <= 0x9F))
      return "control byte " + std::to_string(c) + (c == 0xC2 ? "," + std::to_string(next) : "") + " at " +
             std::to_string(i) + " in: " + text.substr(i < 60 ? 0 : i - 60, 120);
  }
  return "";
}

// Names and texts that try to drive the terminal: line breaks that forge a record of the dump, a title set through
// OSC (ESC ] ... BEL), colours through CSI, and the same as C1 controls (CSI U+009B, OSC U+009D ... ST U+009C, NEL
// U+0085). The dump, the text report and the messages on standard error show them all as visible escapes.
TEST(ZoxHostileTest, ControlCharactersNeverReachTheTerminal) {
  std::string const forged = "x\n  diagnostic 9: /etc/passwd:1:1: Msg=1 #params=0\r";
  std::string const osc = "\x1b]0;owned\x07";
  std::string const csi = "\xC2\x9B", oscC1 = "\xC2\x9D", st = "\xC2\x9C", nel = "\xC2\x85";
  std::string const c1 = csi + "2J" + oscC1 + "0;c1" + st + nel;
  std::string const source = "ev\nil\x1b[31m\x07" + csi + "1m\r.c";
  std::string const header = "h\x1b]0;t\x07" + oscC1 + "0;u" + st + ".h";

  velktest::TempDir dir;
  dir.write(source, "int x;\n");
  dir.write("out/.keep", "");
  {
    U_Filename const sourceFile(U_String(dir.file(source)), U_String(source));
    U_BPtr<M_OutputRavedi> out = M_OutputRavedi::create(QL_String::createUTF8(dir.file("out/" + source + ".err")));
    ASSERT_TRUE(out.isSet());
    out->writeSessionStart();
    M_Diagnostic first(2012, U_Location(sourceFile, 3, 5));
    first.addParameter(M_createParamType(U_String(forged + osc + c1)));
    out->writeDiagnostic(first);
    U_BPtr<U_LocationData> const included = U_getLocationDataWithInclLoc(
        U_Location(sourceFile, 1, 1), U_Filename(U_String(dir.file(header)), U_String(header)));
    M_Diagnostic second(2012, U_Location(included, 4, 2));
    second.addParameter(M_createParamType(U_String("\x07\x7F" + c1)));
    out->writeDiagnostic(second);
    out->writeSuppression(M_SuppressionRecord(M_SUPPRESSION_COMMENT, U_Location(sourceFile, 9, 1),
                                              U_String(forged + osc), U_String(), {{U_String("9999" + c1), U_String()}},
                                              U_Location(sourceFile, 9, 1), U_Location()));
    out->close();
  }
  std::string const msgFile = std::string(VELK_SOURCE_DIR) + "/examples/config/duver.msg";

  struct Case {
    std::string arguments;
    int status;
    std::vector<std::string> shown;  // in the standard output and error together, as escapes
    std::size_t dumpedDiagnostics;   // lines that start a diagnostic of the dump
  };
  Case const cases[] = {
      {"dump " + quote("out/" + source + ".err"),
       0,
       {"error file: out/ev\\nil\\x1b[31m\\x07\\u009b1m\\r.c.err\n",
        "\"x\\n  diagnostic 9: /etc/passwd:1:1: Msg=1 "
        "#params=0\\r\\x1b]0;owned\\x07\\u009b2J\\u009d0;c1\\u009c\\u0085\"",
        "location: " + dir.path() + "/h\\x1b]0;t\\x07\\u009d0;u\\u009c.h:4:2\n",
        "included from: " + dir.path() + "/ev\\nil\\x1b[31m\\x07\\u009b1m\\r.c:1:1\n", "text \"\\x07\\x7f\\u009b2J",
        "messages: 9999\\u009b2J"},
       2},
      {"report --output-dir out --msg-file " + quote(msgFile) + " " + quote(source),
       0,
       {"ev\\nil\\x1b[31m\\x07\\u009b1m\\r.c:3:5: warning: Local variable 'x\\n  diagnostic 9: ",
        "h\\x1b]0;t\\x07\\u009d0;u\\u009c.h:4:2: warning: Local variable '\\x07\\x7f\\u009b2J"},
       0},
      {"dump " + quote("out/gone" + osc + c1 + ".err"),
       3,
       {"zox: cannot read error file 'out/gone\\x1b]0;owned\\x07\\u009b2J\\u009d0;c1\\u009c\\u0085.err': missing\n"},
       0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    ZoxRun const run = runZoxIn(dir.path(), c.arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(terminalHazard(run.out), "");
    EXPECT_EQ(terminalHazard(run.err), "");
    for (std::string const& shown : c.shown) EXPECT_NE((run.out + run.err).find(shown), std::string::npos) << shown;
    // Each record starts one line and no text starts another.
    EXPECT_EQ(count(run.out, "\n  diagnostic "), c.dumpedDiagnostics) << run.out;
  }
}

}  // namespace
