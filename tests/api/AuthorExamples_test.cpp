// The worked examples of the API reference for analyser authors, each between the //! [name] markers the reference
// shows, run and checked here so that what the reference shows compiles and does what it says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/ZOX.h"
#include "location/U_Location.h"
#include "message/M_Diagnostic.h"
#include "message/M_IOFormat.h"
#include "message/M_InputRavedi.h"
#include "message/M_OutputRavedi.h"
#include "message/M_ParamType.h"
#include "message/M_SubMsgs.h"
#include "message/M_SuppressionRecord.h"
#include "options/C_CmdArgs.h"
#include "options/C_ConfigurationException.h"
#include "options/C_Options.h"
#include "options/C_OrphanHandler.h"
#include "support/TestSupport.h"
#include "text/QL_String.h"
#include "util/U_EntityDisplayName.h"
#include "util/U_Identifier.h"

namespace {

using VELK::ZOXAPI::ZOX;

// The diagnostics the facade reads for source's error file in outputDir, at file; their count.
int loadedCount(std::string const& source, std::string const& outputDir, std::string const& file, int* active) {
  ZOX zox;
  EXPECT_EQ(zox.add(source, outputDir, VELK::ZOXAPI::ZOX_LANGUAGE_0), VELK::ZOXAPI::ZOX_OK);
  zox.aggregate();
  *active = zox.getActiveCount(file);
  return zox.getDiagnosticCount(file);
}

TEST(AuthorExamples, Writer) {
  velktest::TempDir out;
  std::string const outputDir = out.path();
  //! [writer]
  // The error file of /work/app/src/main.c in outputDir, where the results facade looks for it.
  QL_String const errorFile = M_formErrFilename(QL_String::createSystem(U_String(outputDir)),
                                                QL_String::createSystem(U_String("/work/app/src/main.c")));
  U_BPtr<M_OutputRavedi> output = M_OutputRavedi::create(errorFile);  // header and session start
  U_Filename const mainFile(U_String("/work/app/src/main.c"), U_String("src/main.c"));
  M_Diagnostic unused(2012, U_Location(mainFile, 12, 7));
  unused.addParameter(M_createParamType(U_String("scratch")));
  output->writeDiagnostic(unused);
  output->close();  // only now does the file appear under its name
  //! [writer]
  int active = 0;
  EXPECT_EQ(loadedCount("/work/app/src/main.c", outputDir, "/work/app/src/main.c", &active), 1);
}

TEST(AuthorExamples, Location) {
  //! [location]
  U_Filename const mainFile(U_String("/work/app/src/main.c"), U_String("src/main.c"));
  U_Filename const header(U_String("/work/app/include/util.h"), U_String("include/util.h"));
  // Line 10 of util.h, which main.c includes on line 3.
  U_Location const include(mainFile, 3, 1);
  U_Location const inHeader(include, header, 10, 5);
  // A macro body: the SQUARE expansion at main.c:20 led to util.h:4.
  std::vector<U_MacroHistoryNode> expansions = {
      U_MacroHistoryNode(U_Location(mainFile, 20, 9), U_getIdentifier("SQUARE"))};
  U_Location const inMacro(include, header, 4, 19, U_MacroHistory(expansions.begin(), expansions.end()));
  // A template instantiated at main.c:30, and a function reached through the call at main.c:40.
  U_Location const inTemplate =
      inHeader.instantiateLocation(U_Location(mainFile, 30, 3), U_getObjectDisplayName(U_String("scale<int>")));
  U_Location const inCallee = U_Location(mainFile, 5, 2).addCalledFromLocation(U_Location(mainFile, 40, 3));
  // A position that a #line directive maps to parser.y:12.
  U_Location const generated =
      U_Location(mainFile, 80, 1).addHashLine(U_Filename(U_String("/work/app/parser.y"), U_String("parser.y")), 12);
  //! [location]
  EXPECT_EQ(inHeader.getInclLocation().getLine(), 3);
  EXPECT_EQ(inMacro.getMacroHistory().front().macro, U_getIdentifier("SQUARE"));
  EXPECT_EQ(inTemplate.getInstLocation().getLine(), 30);
  EXPECT_EQ(inCallee.getFnCallLocation().getLine(), 40);
  EXPECT_EQ(generated.getHashLineLine(), 12);
}

TEST(AuthorExamples, Diagnostic) {
  //! [diagnostic]
  U_Filename const legacy(U_String("/work/app/src/legacy.c"), U_String("src/legacy.c"));
  U_BPtr<M_Diagnostic> syntax(new M_Diagnostic(1001, U_Location(legacy, 7, 1)));
  syntax->addParameter(M_createParamType(U_String(";")));
  syntax->hardError = true;  // a syntax error: never suppressed
  U_BPtr<M_Diagnostic> hidden(new M_Diagnostic(3020, U_Location(legacy, 9, 14)));
  hidden->pragmaHidden = true;  // hidden by a pragma in the source
  //! [diagnostic]
  EXPECT_EQ(syntax->parameters(), 1);
  C_Options options(nullptr);
  EXPECT_EQ(M_getParamAsString(options, false, syntax->parameter(0)), U_String(";"));
}

TEST(AuthorExamples, Parameters) {
  U_Filename const mainFile(U_String("/work/app/src/main.c"), U_String("src/main.c"));
  //! [parameters]
  M_Diagnostic nullDeref(5001, U_Location(mainFile, 25, 4));
  nullDeref.addParameter(M_createParamType(U_String("counter")));  // a text
  // An entity, printed with its plain name (M_ParamQualified(true): the qualified one).
  nullDeref.addParameter(U_getObjectDisplayName(U_String("reset"), U_String("app::reset")), M_ParamQualified(false));
  nullDeref.addParameter(M_createParamType(std::vector<U_String>{U_String("int"), U_String("long")}));  // a text list
  // Sub-messages: where the pointer got its value and where it changed, from the ready-made catalogue.
  M_DiagnosticMsgList path;
  path.push_back(M_SubMsgs::getInitializedHere(U_Location(mainFile, 21, 8)));
  path.push_back(M_SubMsgs::getModifiedHere(U_Location(mainFile, 23, 5), U_getObjectDisplayName(U_String("counter"))));
  nullDeref.addParameter(path);
  //! [parameters]
  ASSERT_EQ(nullDeref.parameters(), 4);
  C_Options options(nullptr);
  EXPECT_EQ(M_getParamAsString(options, false, nullDeref.parameter(1)), U_String("Entity={reset,reset}"));
  EXPECT_EQ(M_getParamAsString(options, false, nullDeref.parameter(2)), U_String("List={int,long}"));
  EXPECT_TRUE(nullDeref.hasSubMessages());
}

TEST(AuthorExamples, SuppressionRecord) {
  velktest::TempDir out;
  QL_String const errorFile = M_formErrFilename(QL_String::createSystem(U_String(out.path())),
                                                QL_String::createSystem(U_String("/work/app/src/main.c")));
  U_BPtr<M_OutputRavedi> output = M_OutputRavedi::create(errorFile);
  U_Filename const mainFile(U_String("/work/app/src/main.c"), U_String("src/main.c"));
  output->writeDiagnostic(M_Diagnostic(2012, U_Location(mainFile, 28, 7)));
  output->writeDiagnostic(M_Diagnostic(6014, U_Location(mainFile, 31, 17)));
  //! [suppression]
  // A suppression comment on line 27 covering lines 27 to 29: message 2012 and messages 3000 to 3099.
  M_SuppressionRecord::MessageList const listed = {{U_String("2012"), U_String()},
                                                   {U_String("3000"), U_String("3099")}};
  output->writeSuppression(M_SuppressionRecord(M_SUPPRESSION_COMMENT, U_Location(mainFile, 27, 3),
                                               U_String("velk-suppress"), U_String(), listed,
                                               U_Location(mainFile, 27, 1), U_Location(mainFile, 29, 0)));
  // A baseline entry: message 6014 at exactly main.c:31:17 (no end location: the start position alone).
  M_SuppressionRecord::MessageList const accepted = {{U_String("6014"), U_String()}};
  output->writeSuppression(M_SuppressionRecord(M_SUPPRESSION_BASELINE, U_Location(mainFile, 31, 17),
                                               U_String("baseline"), U_String(), accepted, U_Location(mainFile, 31, 17),
                                               U_Location()));
  //! [suppression]
  output->close();
  int active = -1;
  EXPECT_EQ(loadedCount("/work/app/src/main.c", out.path(), "/work/app/src/main.c", &active), 2);
  EXPECT_EQ(active, 0);
}

TEST(AuthorExamples, Options) {
  velktest::EnvGuard bin("ZOCPPBIN", std::string(VELK_SOURCE_DIR) + "/examples/config");
  char const* argv[] = {"-maxerrors", "5", "src/main.cpp"};
  int const argc = 3;
  //! [options]
  // The C++ analyser ("duver") started as `duver -maxerrors 5 src/main.cpp`: argv without the program name.
  C_CmdArgs args("duver", argc, argv);
  C_OrphanStringHandler sources;  // collects the words that are not options: the source files
  try {
    args.process(sources);                     // defaults, the configuration file in $ZOCPPBIN, then argv
    args.validateCommandline(sources, false);  // -help, -settings, no source files: C_ConfigurationException
  } catch (C_ConfigurationException const& e) {
    FAIL() << e.what();  // an analyser prints the text and exits with e.getReturnCode()
  }
  args.assignToGlobalOptions();                           // the option set the library reads from now on
  int const maxErrors = C_getArgMaxErrors();              // every option has C_getArg<Name>()
  int const same = C_getArgMaxErrors(args.getOptions());  // and C_getArg<Name>(options)
  //! [options]
  EXPECT_EQ(maxErrors, 5);
  EXPECT_EQ(same, 5);
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_EQ(*sources.begin(), U_String("src/main.cpp"));
}

}  // namespace
