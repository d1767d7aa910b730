// Writes error files with the library's writer through the same calls that test_writer.py makes through
// velk.ErrorFileWriter, so that the two files can be compared byte for byte.
//
// Usage: velk_python_write_calls SCENARIO FILE   (SCENARIO: contexts, parameters, records, append)
// Paths are absolute texts used as they are; "append" expects FILE to hold the "records" file already.
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "location/U_Location.h"
#include "message/M_Diagnostic.h"
#include "message/M_OutputRavedi.h"
#include "message/M_ParamType.h"
#include "message/M_SuppressionRecord.h"
#include "text/QL_String.h"
#include "util/U_EntityDisplayName.h"
#include "util/U_Identifier.h"

namespace {

// Pairs an absolute path with the name as given, both texts kept exactly as passed.
U_Filename file(char const* abs, char const* given) { return U_Filename(U_String(abs), U_String(given)); }

// Each text becomes one type parameter, in order; with no texts the diagnostic carries none.
U_BPtr<M_Diagnostic> diagnostic(int number, U_Location const& loc, std::vector<std::string> const& texts = {}) {
  U_BPtr<M_Diagnostic> d(new M_Diagnostic(number, loc));
  for (std::string const& t : texts) d->addParameter(M_createParamType(U_String(t)));
  return d;
}

// Each pair becomes one list entry of its two texts, an empty second text included, as in {"2012",
// ""}.
M_SuppressionRecord::MessageList ranges(std::vector<std::pair<std::string, std::string>> const& list) {
  M_SuppressionRecord::MessageList out;
  for (auto const& r : list) out.emplace_back(U_String(r.first), U_String(r.second));
  return out;
}

// Every context a location can carry; a location written twice; equal locations made separately; the empty location.
void contexts(M_OutputRavedi& out) {
  U_Location const include(file("/p/src/main.c", "src/main.c"), 3, 1);
  // header is built on include, so diagnostics 100 and 101 carry the same location with the
  // include at main.c:3 behind it.
  U_Location const header(include, file("/p/inc/a.h", "inc/a.h"), 10, 5);
  out.writeDiagnostic(*diagnostic(100, header));
  out.writeDiagnostic(*diagnostic(101, header));
  // Two macro steps, OUTER in main.c and INNER in a.h, become the history attached to the location
  // of 102 in b.h.
  std::vector<U_MacroHistoryNode> nodes = {
      U_MacroHistoryNode(U_Location(file("/p/src/main.c", "src/main.c"), 20, 4), U_getIdentifier("OUTER")),
      U_MacroHistoryNode(U_Location(file("/p/inc/a.h", "inc/a.h"), 2, 9), U_getIdentifier("INNER"))};
  U_MacroHistory const history(nodes.begin(), nodes.end());
  out.writeDiagnostic(*diagnostic(102, U_Location(header, file("/p/inc/b.h", "inc/b.h"), 7, 19, history)));
  out.writeDiagnostic(*diagnostic(
      103, U_Location(file("/p/gen/parse.c", "gen/parse.c"), 40, 2).addHashLine(file("/p/parse.y", "parse.y"), 12)));
  // A location in t.h, instantiated from main.c:30:7 for the entity shown as f<int>.
  U_Location const inTemplate = U_Location(file("/p/inc/t.h", "inc/t.h"), 8, 3)
                                    .instantiateLocation(U_Location(file("/p/src/main.c", "src/main.c"), 30, 7),
                                                         U_getObjectDisplayName(U_String("f<int>")));
  out.writeDiagnostic(*diagnostic(104, inTemplate));
  // Each addCalledFromLocation returns a location, so the chain ends up carrying two callers, 9:3
  // then 15:4.
  U_Location const called = U_Location(file("/p/src/main.c", "src/main.c"), 5, 2)
                                .addCalledFromLocation(U_Location(file("/p/src/main.c", "src/main.c"), 9, 3))
                                .addCalledFromLocation(U_Location(file("/p/src/main.c", "src/main.c"), 15, 4));
  out.writeDiagnostic(*diagnostic(105, called));
  // Two equal locations built separately rather than one reused.
  out.writeDiagnostic(*diagnostic(106, U_Location(file("/p/src/main.c", "src/main.c"), 50, 1)));
  out.writeDiagnostic(*diagnostic(106, U_Location(file("/p/src/main.c", "src/main.c"), 50, 1)));
  // A file name holding a byte above 0x7F and a newline.
  out.writeDiagnostic(*diagnostic(107, U_Location(file("/p/caf\xe9\n.c", "caf\xe9\n.c"), 1, 1)));
  out.writeDiagnostic(*diagnostic(108, U_Location()));
}

// Every parameter kind, nested sub-messages, the flags and the trailer.
void parameters(M_OutputRavedi& out) {
  U_Location const at(file("/p/src/main.c", "src/main.c"), 12, 7);
  // The length 14 keeps the NUL and the bytes after it, which construction from a C string would
  // drop at the NUL.
  U_BPtr<M_Diagnostic> d =
      diagnostic(200, at, {"plain", std::string("nul\0and\xff bytes", 14), "<markup & \"quotes\">"});
  // The same display name is added once unqualified and once qualified.
  d->addParameter(U_getObjectDisplayName(U_String("run"), U_String("app::run")), M_ParamQualified(false));
  d->addParameter(U_getObjectDisplayName(U_String("run"), U_String("app::run")), M_ParamQualified(true));
  // A type list with two entries, then an empty one.
  d->addParameter(M_createParamType(std::vector<U_String>{U_String("int"), U_String("double")}));
  d->addParameter(M_createParamType(std::vector<U_String>{}));
  // 1588 goes inside 1574, and 1574 with 1587 goes inside 200, so the sub-messages nest two levels
  // below the top.
  U_BPtr<M_Diagnostic> inner = diagnostic(1588, U_Location(file("/p/src/main.c", "src/main.c"), 10, 2));
  U_BPtr<M_Diagnostic> outer = diagnostic(1574, U_Location(file("/p/src/main.c", "src/main.c"), 11, 2), {"x"});
  M_DiagnosticMsgList nested{inner};
  outer->addParameter(nested);
  M_DiagnosticMsgList list{outer, diagnostic(1587, at)};
  d->addParameter(list);
  out.writeDiagnostic(*d);

  U_BPtr<M_Diagnostic> flags = diagnostic(201, at, {"a"});
  // Both hiding flags set on one diagnostic.
  flags->pragmaHidden = true;
  flags->userHidden = true;
  out.writeDiagnostic(*flags);
  U_BPtr<M_Diagnostic> hard = diagnostic(1001, at);
  hard->hardError = true;
  // A hard error written through writeDiagnostic2, the only write call here that takes a second
  // argument.
  out.writeDiagnostic2(*hard, 7);
}

// Suppression records of three kinds, and a session start with a payload.
void records(M_OutputRavedi& out) {
  U_Location const tag(file("/p/src/main.c", "src/main.c"), 27, 3);
  out.writeDiagnostic(*diagnostic(2012, U_Location(file("/p/src/main.c", "src/main.c"), 28, 7), {"unused"}));
  // Record 1 carries three entries, one of them a range, and a span from 27:1 to 29:0 around the
  // diagnostic at 28:7.
  out.writeSuppression(M_SuppressionRecord(
      1, tag, U_String("velk-suppress"), U_String(), ranges({{"2012", ""}, {"3000", "3099"}, {"4000", ""}}),
      U_Location(file("/p/src/main.c", "src/main.c"), 27, 1), U_Location(file("/p/src/main.c", "src/main.c"), 29, 0)));
  // Record 2 uses the tag location again and ends with the empty location.
  out.writeSuppression(
      M_SuppressionRecord(2, tag, U_String("baseline"), U_String(), ranges({{"2012", ""}}), tag, U_Location()));
  // The length 10 keeps the leading NUL byte in the payload.
  out.writeSessionStart(U_String(std::string("\0\xff payload", 10)));
  // Record 9 follows the session start, with a tag holding a byte above 0x7F and no entries.
  out.writeSuppression(M_SuppressionRecord(9, tag, U_String("t\xe4g"), U_String(), ranges({}), tag, U_Location()));
}

// A diagnostic appended to the "records" file.
void appended(M_OutputRavedi& out) {
  out.writeDiagnostic(*diagnostic(3000, U_Location(file("/p/src/main.c", "src/main.c"), 60, 1), {"more"}));
}

}  // namespace

int main(int argc, char** argv) {
  // Exit codes: 2 for wrong usage or an unknown scenario, 1 for a thrown std::exception, 0 once a
  // scenario is written.
  if (argc != 3) {
    std::cerr << "usage: velk_python_write_calls SCENARIO FILE\n";
    return 2;
  }
  std::string const scenario = argv[1];
  struct Scenario {
    char const* name;
    void (*write)(M_OutputRavedi&);
    bool append;
  } const scenarios[] = {
      {"contexts", contexts, false},
      {"parameters", parameters, false},
      {"records", records, false},
      {"append", appended, true},
  };
  try {
    for (Scenario const& s : scenarios) {
      if (scenario != s.name) continue;
      // The path is taken in the system encoding, not as UTF-8.
      QL_String const name = QL_String::createSystem(QT_SystemStringType<std::string>(argv[2]));
      // Only the "append" scenario opens the file that "records" left; all others create it.
      U_BPtr<M_OutputRavedi> out = s.append ? M_OutputRavedi::append(name) : M_OutputRavedi::create(name);
      s.write(*out);
      // Closing happens inside the try, so an exception while closing still ends with status 1
      // rather than 0.
      out->close();
      return 0;
    }
  } catch (std::exception const& e) {
    std::cerr << "velk_python_write_calls: " << e.what() << "\n";
    return 1;
  }
  // Reached only when no table entry matches the scenario name.
  std::cerr << "velk_python_write_calls: no scenario '" << scenario << "'\n";
  return 2;
}
