// Helpers of the tests of zox: running zox as a process, writing error files of a project with the
// library's writer, and checking a JSON report against the schema in the repository.
#ifndef VELK_TESTS_TOOLS_ZOXTESTSUPPORT_H
#define VELK_TESTS_TOOLS_ZOXTESTSUPPORT_H

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/schema.h>
#include <rapidjson/stringbuffer.h>
#include <sys/wait.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "location/U_Location.h"
#include "message/M_Diagnostic.h"
#include "message/M_IOFormat.h"
#include "message/M_OutputRavedi.h"
#include "support/TestSupport.h"
#include "text/QL_String.h"
#include "util/U_Filename.h"

namespace zoxtest {

inline std::string quote(std::string const& s) { return "'" + s + "'"; }

using Run = velktest::CommandRun;

// Runs zox with the arguments (shell words) in directory dir.
inline Run runZox(std::string const& arguments, std::string const& dir) {
  return velktest::runCommand("cd " + quote(dir) + " && " + quote(VELK_ZOX_EXE) + " " + arguments);
}

struct Diagnostic {
  int line;
  int number;
  std::vector<std::string> parameters;
};

// Writes the error file of root/source into out: one diagnostic record per entry, located in that source.
inline void writeErrorFile(std::string const& root, std::string const& out, std::string const& source,
                           std::vector<Diagnostic> const& diagnostics) {
  std::string const path = root + "/" + source;
  U_BPtr<M_OutputRavedi> writer = M_OutputRavedi::create(
      M_formErrFilename(QL_String::createUTF8(out.c_str()), QL_String::createUTF8(path.c_str())));
  ASSERT_TRUE(writer.isSet());
  writer->writeSessionStart();
  for (Diagnostic const& d : diagnostics) {
    U_BPtr<M_Diagnostic> record(
        new M_Diagnostic(d.number, U_Location(U_Filename(path.c_str(), path.c_str()), d.line, 1)));
    for (std::string const& p : d.parameters) record->addParameter(U_String(p.c_str()));
    writer->writeDiagnostic(*record);
  }
  writer->close();
}

// The SARIF Multitool's own executable: named by VELK_SARIF_MULTITOOL (scripts/test.sh installs it and sets it),
// else the npm package's executable in the build folder or on the PATH; empty when there is none.
inline std::string findMultitool() {
  if (char const* named = std::getenv("VELK_SARIF_MULTITOOL")) return named;
  std::string const local =
      std::string(VELK_BINARY_DIR) + "/sarif-multitool/node_modules/@microsoft/sarif-multitool-linux/Sarif.Multitool";
  if (std::system(("test -x " + quote(local)).c_str()) == 0) return local;
  if (std::system("command -v Sarif.Multitool >/dev/null 2>&1") == 0) return "Sarif.Multitool";
  return "";
}

// Validates a SARIF log with the SARIF and GitHub rule sets; returns the findings at level error or warning.
inline std::vector<std::string> multitoolFindings(std::string const& tool, std::string const& sarif) {
  velktest::TempDir temp;
  std::string const input = temp.write("report.sarif", sarif);
  std::string const output = temp.file("validation.sarif");
  std::string const command = "cd " + quote(temp.path()) + " && " + quote(tool) +
                              " validate --rule-kind 'Sarif;Gh' -o " + quote(output) + " " + quote(input) + " >" +
                              quote(temp.file("log")) + " 2>&1";
  int const status = std::system(command.c_str());
  std::string const log = velktest::readFile(temp.file("log"));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {"the Multitool failed: " + log};
  nlohmann::json const validation = nlohmann::json::parse(velktest::readFile(output));
  nlohmann::json const& validationRun = validation.at("runs")[0];
  nlohmann::json const& validationRules = validationRun.at("tool").at("driver").value("rules", nlohmann::json::array());
  std::vector<std::string> findings;
  for (nlohmann::json const& r : validationRun.value("results", nlohmann::json::array())) {
    // A result without a level takes its rule's default level, and "warning" without either.
    std::string level = "warning";
    std::size_t const index = r.value("ruleIndex", validationRules.size());
    if (index < validationRules.size() && validationRules[index].contains("defaultConfiguration"))
      level = validationRules[index]["defaultConfiguration"].value("level", level);
    level = r.value("level", level);
    if (level == "error" || level == "warning") findings.push_back(r.dump());
  }
  return findings;
}

// The first violation of the JSON report against tools/zox/zox-report.schema.json; empty when it conforms.
inline std::string schemaViolation(std::string const& report) {
  rapidjson::Document schemaDocument;
  schemaDocument.Parse(velktest::readFile(std::string(VELK_SOURCE_DIR) + "/tools/zox/zox-report.schema.json").c_str());
  if (schemaDocument.HasParseError()) return "the schema does not parse";
  rapidjson::SchemaDocument schema(schemaDocument);
  rapidjson::Document document;
  document.Parse(report.c_str());
  if (document.HasParseError()) return "the report does not parse";
  rapidjson::SchemaValidator validator(schema);
  if (document.Accept(validator)) return "";
  rapidjson::StringBuffer where;
  validator.GetInvalidDocumentPointer().StringifyUriFragment(where);
  return std::string("violates '") + validator.GetInvalidSchemaKeyword() + "' at " + where.GetString();
}

}  // namespace zoxtest

#endif
