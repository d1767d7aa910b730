// Writes the error files of the example project with the library's error-file writer, as an analyser would have
// left them after analysing examples/project: one file per source file (main.cpp, shapes.cpp, legacy.c), named by
// the library's rule (<output dir>/<source name>.err).
//
// Usage: velk_example_generator PROJECT_DIR OUTPUT_DIR
//
// Positions refer to the real lines and columns of the example sources. The files hold diagnostics with parameters
// of every kind (text, entity, text list, sub-message list), include chains, a macro expansion, a template
// instantiation, a call chain, a pragma-hidden diagnostic, a comment-suppression region, a baseline entry and a
// hard (syntax) error. A header diagnostic is reported by two translation units and folds into one.
#include <climits>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "location/U_Location.h"
#include "message/M_Diagnostic.h"
#include "message/M_IOFormat.h"
#include "message/M_OutputRavedi.h"
#include "message/M_SubMsgs.h"
#include "message/M_SuppressionRecord.h"
#include "text/QL_String.h"
#include "util/U_EntityDisplayName.h"
#include "util/U_Identifier.h"

namespace {

class Example {
 public:
  explicit Example(std::string const& root) : m_root(root) {}

  // The identity of a project file: its absolute path and the path relative to the project.
  U_Filename file(char const* relative) const {
    return U_Filename(U_String(m_root + "/" + relative), U_String(relative));
  }
  U_Location at(char const* relative, int line, int column) const { return U_Location(file(relative), line, column); }
  U_Location at(U_Location const& includedFrom, char const* relative, int line, int column) const {
    return U_Location(includedFrom, file(relative), line, column);
  }

  // Opens the error file of a source file and starts its session.
  U_BPtr<M_OutputRavedi> open(std::string const& outputDir, char const* source) const {
    QL_String const name =
        M_formErrFilename(QL_String::createSystem(U_String(outputDir)), QL_String::createSystem(U_String(source)));
    U_BPtr<M_OutputRavedi> out = M_OutputRavedi::create(name);
    return out;
  }

 private:
  std::string m_root;
};

U_BPtr<M_Diagnostic> diagnostic(int number, U_Location const& loc, std::vector<char const*> const& texts) {
  U_BPtr<M_Diagnostic> d(new M_Diagnostic(number, loc));
  for (char const* text : texts) d->addParameter(M_createParamType(U_String(text)));
  return d;
}

M_SuppressionRecord::MessageList messages(std::vector<std::pair<char const*, char const*>> const& ranges) {
  M_SuppressionRecord::MessageList list;
  for (auto const& r : ranges) list.emplace_back(U_String(r.first), U_String(r.second));
  return list;
}

void writeMain(Example const& ex, std::string const& outputDir) {
  U_BPtr<M_OutputRavedi> out = ex.open(outputDir, "main.cpp");
  U_Location const geometryInclude = ex.at("src/main.cpp", 3, 1);
  U_Location const configInclude = ex.at(geometryInclude, "include/geometry.h", 5, 1);

  // An unused variable: one text parameter.
  out->writeDiagnostic(*diagnostic(2012, ex.at("src/main.cpp", 12, 7), {"scratch"}));

  // A macro body in config.h, reached through main.cpp -> geometry.h -> config.h and expanded at main.cpp:13.
  std::vector<U_MacroHistoryNode> expansions = {
      U_MacroHistoryNode(ex.at("src/main.cpp", 13, 10), U_getIdentifier("SQUARE"))};
  U_MacroHistory const history(expansions.begin(), expansions.end());
  U_Location const inMacro(configInclude, ex.file("include/config.h"), 7, 19, history);
  out->writeDiagnostic(*diagnostic(3010, inMacro, {"x", "a + 1 * a + 1"}));

  // A template body in geometry.h, instantiated from main.cpp:17; the last parameter is an entity.
  U_Location const inTemplate =
      ex.at(geometryInclude, "include/geometry.h", 10, 27)
          .instantiateLocation(ex.at("src/main.cpp", 17, 17), U_getObjectDisplayName(U_String("scaledArea<double>")));
  U_BPtr<M_Diagnostic> conversion = diagnostic(4021, inTemplate, {"int", "double"});
  conversion->addParameter(U_getObjectDisplayName(U_String("scaledArea<double>")), M_ParamQualified(false));
  out->writeDiagnostic(*conversion);

  // A header diagnostic that shapes.cpp reports too.
  out->writeDiagnostic(*diagnostic(3101, ex.at(geometryInclude, "include/geometry.h", 16, 7), {"id", "Shape"}));

  // A possible null dereference with a sub-message list: where the pointer got its value and where it changes.
  U_BPtr<M_Diagnostic> nullDeref = diagnostic(5001, ex.at("src/main.cpp", 25, 4), {"counter"});
  M_DiagnosticMsgList path;
  path.push_back(M_SubMsgs::getInitializedHere(ex.at("src/main.cpp", 21, 8)));
  path.push_back(M_SubMsgs::getModifiedHere(ex.at("src/main.cpp", 23, 5), U_getObjectDisplayName(U_String("counter"))));
  nullDeref->addParameter(path);
  out->writeDiagnostic(*nullDeref);

  // Inside the comment-suppression region of lines 27 to 28.
  out->writeDiagnostic(*diagnostic(2012, ex.at("src/main.cpp", 28, 7), {"unusedDebug"}));
  out->writeSuppression(M_SuppressionRecord(1, ex.at("src/main.cpp", 27, 3), U_String("velk-suppress"), U_String(),
                                            messages({{"2012", ""}, {"3000", "3099"}}), ex.at("src/main.cpp", 27, 1),
                                            ex.at("src/main.cpp", 29, 0)));

  // A text-list parameter.
  U_BPtr<M_Diagnostic> format = diagnostic(2044, ex.at("src/main.cpp", 32, 15), {"%f %f %d\\n"});
  format->addParameter(
      M_createParamType(std::vector<U_String>{U_String("double"), U_String("double"), U_String("int")}));
  out->writeDiagnostic(*format);

  // Accepted earlier: a baseline entry at exactly this position.
  out->writeDiagnostic(*diagnostic(6014, ex.at("src/main.cpp", 31, 17), {"ratio"}));
  out->writeSuppression(M_SuppressionRecord(2, ex.at("src/main.cpp", 31, 17), U_String("baseline"), U_String(),
                                            messages({{"6014", ""}}), ex.at("src/main.cpp", 31, 17), U_Location()));

  // Hidden by the pragma on line 33.
  U_BPtr<M_Diagnostic> hidden = diagnostic(3020, ex.at("src/main.cpp", 34, 14), {"0xFFFFFFFF", "int"});
  hidden->pragmaHidden = true;
  out->writeDiagnostic(*hidden);
  out->close();
}

void writeShapes(Example const& ex, std::string const& outputDir) {
  U_BPtr<M_OutputRavedi> out = ex.open(outputDir, "shapes.cpp");
  U_Location const geometryInclude = ex.at("src/shapes.cpp", 2, 1);
  out->writeDiagnostic(*diagnostic(3101, ex.at(geometryInclude, "include/geometry.h", 16, 7), {"id", "Shape"}));

  // A division by zero found through two calls: ratio <- average (line 9) <- totalArea (line 17).
  U_Location const inRatio = ex.at("src/shapes.cpp", 5, 23)
                                 .addCalledFromLocation(ex.at("src/shapes.cpp", 9, 18))
                                 .addCalledFromLocation(ex.at("src/shapes.cpp", 17, 10));
  out->writeDiagnostic(*diagnostic(6001, inRatio, {"whole"}));

  // Written with a trailer (record type 8), which the reader skips.
  out->writeDiagnostic2(*diagnostic(5020, ex.at("src/shapes.cpp", 15, 14), {"shapes", "count"}), 0);
  out->close();
}

void writeLegacy(Example const& ex, std::string const& outputDir) {
  U_BPtr<M_OutputRavedi> out = ex.open(outputDir, "legacy.c");
  U_BPtr<M_Diagnostic> syntax = diagnostic(1001, ex.at("src/legacy.c", 7, 1), {";", "}"});
  syntax->hardError = true;
  out->writeDiagnostic(*syntax);
  // A hard error is never suppressed, not even inside a region that names its message.
  out->writeSuppression(M_SuppressionRecord(1, ex.at("src/legacy.c", 5, 1), U_String("velk-suppress"), U_String(),
                                            messages({{"1000", "1999"}}), ex.at("src/legacy.c", 5, 1),
                                            ex.at("src/legacy.c", 8, 0)));
  U_BPtr<M_Diagnostic> unused(new M_Diagnostic(2301, ex.at("src/legacy.c", 9, 5)));
  unused->addParameter(U_getObjectDisplayName(U_String("legacy_twice")), M_ParamQualified(false));
  out->writeDiagnostic(*unused);
  out->close();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: velk_example_generator PROJECT_DIR OUTPUT_DIR\n";
    return 2;
  }
  char resolved[PATH_MAX];
  if (!::realpath(argv[1], resolved)) {
    std::cerr << "velk_example_generator: cannot find the project directory '" << argv[1] << "'\n";
    return 2;
  }
  try {
    Example const ex{std::string(resolved)};
    writeMain(ex, argv[2]);
    writeShapes(ex, argv[2]);
    writeLegacy(ex, argv[2]);
  } catch (std::exception const& e) {
    std::cerr << "velk_example_generator: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
