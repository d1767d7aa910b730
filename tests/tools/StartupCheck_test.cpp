// The start-up check tool, run as a separate process under its product names.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/TestSupport.h"

namespace {

// Exit status is -1 when the command could not start or did not exit normally.
struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// Runs `name` (ruv or duver, the links next to the tool) with `args` in `dir`, with the binary-directory variable
// of both products set to `binDir` (unset when empty).
ToolRun runTool(velktest::TempDir const& dir, std::string const& name, std::string const& args,
                std::string const& binDir) {
  std::string tool = std::string(VELK_BINARY_DIR) + "/tools/startupcheck/" + name;
  // env -u removes both variables so the caller's environment cannot leak in; otherwise both get
  // the same directory.
  std::string env =
      binDir.empty() ? "env -u ZOCBIN -u ZOCPPBIN " : "env ZOCBIN='" + binDir + "' ZOCPPBIN='" + binDir + "' ";
  std::string errFile = dir.file("stderr.txt");
  // The shell first changes into dir, so via files and source names resolve there. Standard error
  // goes to a file because the pipe carries only standard output.
  std::string command = "cd '" + dir.path() + "' && " + env + "'" + tool + "' " + args + " 2>'" + errFile + "'";
  ToolRun run{-1, "", ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  // pclose returns a wait status, which the macros turn into the exit code.
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Standard error is read only after pclose, once the process has ended.
  run.err = velktest::readFile(errFile);
  return run;
}

// The settings line of one option: "-" then the name padded to 23 characters, a blank and the value.
std::string settingLine(std::string const& name, std::string const& value) {
  std::string line = "-" + name;
  // resize(24) pads "-" plus the name to 24 characters, so "-maxerrors" (10) gets 14 blanks before
  // " 9\n".
  line.resize(24, ' ');
  return line + " " + value + "\n";
}

TEST(StartupCheck, SettingsShowConfigurationFileAndCommandLine) {
  velktest::TempDir dir;
  // The configuration sets maxerrors to 7, but the command line's 9 must win.
  dir.write("bin/duver.cfg", "#help\nusage text\n#options\n-maxerrors 7\n");
  ToolRun run = runTool(dir, "duver", "-settings -maxerrors 9", dir.file("bin"));
  // -settings lists the options on standard output and ends with status 10, writing nothing to
  // standard error.
  EXPECT_EQ(run.status, 10);
  EXPECT_EQ(run.out.rfind("Current option settings:\n", 0), 0u) << run.out;
  EXPECT_NE(run.out.find(settingLine("maxerrors", "9")), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST(StartupCheck, ViaFileWordsAndSourceFiles) {
  velktest::TempDir dir;
  dir.write("bin/ruv.cfg", "#options\n-maxerrors 3\n");
  dir.write("inner.via", "b.c -maxerrors 5\n");
  // A line starting with '*' is a comment, and via files nest. Sources appear in the order met:
  // a.c, inner's b.c, c.c, then d.c from the command line. The -maxerrors 5 from inner.via
  // overrides the configuration's 3.
  dir.write("outer.via", "* comment line\na.c -via inner.via\nc.c\n");
  ToolRun run = runTool(dir, "ruv", "-via outer.via d.c", dir.file("bin"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(settingLine("maxerrors", "5")), std::string::npos) << run.out;
  std::string::size_type sources = run.out.find("Source files:\n");
  ASSERT_NE(sources, std::string::npos) << run.out;
  // The source list must be the last part of standard output.
  EXPECT_EQ(run.out.substr(sources), "Source files:\n  a.c\n  b.c\n  c.c\n  d.c\n");
}

TEST(StartupCheck, FailuresGiveTheConfigurationExitStatus) {
  struct Case {
    const char* name;
    std::string tool;
    std::string args;
    bool setBin;
    std::string errorText;
  } cases[] = {
      {"binary directory unset", "duver", "a.c", false, "\nERROR: ZOCPPBIN environment variable not found\n"},
      {"no source files", "ruv", "", true, "Current option settings:\n"},
      {"unterminated quote in a via file", "ruv", "-via bad.via a.c", true,
       "\nERROR: Closing \" missing in argument 'x y'\n"},
      {"via file names itself", "ruv", "-errorinvalidcfgvalue -via self.via a.c", true, "\nERROR: Unable to open "},
      {"help", "duver", "-help", true, "usage text\n"},
      {"renamed executable", "velk_startupcheck", "a.c", true, "\n\nERROR: This executable must not be renamed!\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    velktest::TempDir dir;
    // Each case gets a fresh directory holding the same files.
    dir.write("bin/ruv.cfg", "");
    dir.write("bin/duver.cfg", "#help\nusage text\n#options\n");
    dir.write("bad.via", "\"x y\n");
    dir.write("self.via", "-via self.via\n");
    ToolRun run = runTool(dir, c.tool, c.args, c.setBin ? dir.file("bin") : "");
    // Every failure ends with status 10, the same as -settings.
    EXPECT_EQ(run.status, 10);
    // rfind with position 0 checks that standard error begins with the expected text. With no
    // sources, the settings listing itself appears there.
    EXPECT_EQ(run.err.rfind(c.errorText, 0), 0u) << run.err;
  }
}

// Errors that are reported without ending the start-up (the error switches are off) still fail the check: the
// listing is complete, and the exit status says that something was wrong.
TEST(StartupCheck, ReportedErrorsFailTheCheck) {
  struct Case {
    const char* name;
    std::string args;
    std::string errorText;
  } cases[] = {
      {"via file names itself", "-via self.via a.c",
       "\nERROR: Unable to open self.via\nThe via file is already being read"},
      {"unknown option", "-zzz a.c", "\nERROR: Unknown argument: -zzz\n\n"},
      {"bad value", "-forget zzz a.c", "\nERROR: zzz is not a valid argument for option: forgetall\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    velktest::TempDir dir;
    dir.write("bin/ruv.cfg", "");
    dir.write("self.via", "-via self.via\n");
    ToolRun run = runTool(dir, "ruv", c.args, dir.file("bin"));
    EXPECT_EQ(run.status, 10);
    EXPECT_EQ(run.err.rfind(c.errorText, 0), 0u) << run.err;
    // a.c must still be listed, which proves the listing went on after the error.
    EXPECT_NE(run.out.find("Source files:\n  a.c\n"), std::string::npos) << run.out;
  }
}

}  // namespace
