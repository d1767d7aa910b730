// The SARIF form of a report (see SarifWriter.h).
#include "SarifWriter.h"

#include <cstdio>
#include <map>
#include <utility>

#include "MessageText.h"
#include "util/U_Hash.h"

#ifndef ZOX_VERSION
// Used when the build defines no version; the same string fills version and semanticVersion.
#define ZOX_VERSION "0.0.0"
#endif
#ifndef ZOX_INFORMATION_URI
#define ZOX_INFORMATION_URI "file:///usr/share/doc/velkcommon/README.md"
#endif

using VELK::ZOXAPI::ZOXDiagnostic;
using json = nlohmann::ordered_json;

namespace zox {

namespace {

// The base id named by relative artifact locations and defined in the run's originalUriBaseIds;
// both uses must spell it the same.
char const* const kSourceRoot = "SRCROOT";

// SARIF viewers expect messages to end with a period.
std::string sentence(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // Trailing spaces are trimmed first, so "Bad cast " becomes "Bad cast." and a text of only
  // spaces becomes "(no text).".
  if (text.empty()) return "(no text).";
  char const last = text.back();
  if (last != '.' && last != '!' && last != '?') text += '.';
  return text;
}

// %04d pads to four digits without truncating: number 12 gives "M0012", 12345 gives "M12345", and
// language 2 in a run of language 1 gives "M0012-L2".
std::string ruleId(int language, int number, int runLanguage) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "M%04d", number);
  std::string id = buffer;
  if (language != runLanguage) id += "-L" + std::to_string(language);
  return id;
}

std::string hex64(unsigned long value) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%016lx", value);
  return buffer;
}

// The artifact location of a path: relative to SRCROOT when below the base directory (or relative already).
json artifactLocation(std::string const& path, std::string const& base) {
  std::string const shown = displayPath(path, base);
  json location;
  if (!shown.empty() && shown.front() != '/') {
    location["uri"] = pathToUri(shown);
    location["uriBaseId"] = kSourceRoot;
  } else {
    location["uri"] = pathToUri(shown);
  }
  return location;
}

json physicalLocation(ZOXDiagnostic const& d, std::string const& base) {
  json physical;
  physical["artifactLocation"] = artifactLocation(d.fileName, base);
  // The region needs a positive line, and a column is added only when it is positive too.
  if (d.line >= 1) {
    json region;
    region["startLine"] = d.line;
    if (d.column >= 1) region["startColumn"] = d.column;
    physical["region"] = std::move(region);
  }
  return physical;
}

// Flattens the sub-record tree depth first into one list: each entry precedes its own sub-records,
// ids count from 1 in list order, and nestingLevel is the depth, 1 for direct sub-records.
void addRelated(json& related, ZOXDiagnostic const& d, int depth, MessageCatalog& catalog,
                WriterSettings const& settings) {
  for (ZOXDiagnostic const* sub : d.subDiagnostics) {
    if (!sub) continue;
    MessageInfo const& info = catalog.lookup(sub->messageNumber);
    json location;
    location["id"] = static_cast<int>(related.size()) + 1;
    if (!sub->fileName.empty()) location["physicalLocation"] = physicalLocation(*sub, settings.baseDirectory);
    location["message"] = {{"text", sentence(info.levelName + " " + std::to_string(sub->messageNumber) + ": " +
                                             formatMessageText(info.text, sub->parameters))}};
    location["properties"] = {{"nestingLevel", depth}};
    related.push_back(std::move(location));
    addRelated(related, *sub, depth + 1, catalog, settings);
  }
}

// One entry per set flag, in the order tested; only the baseline flag is an external suppression,
// the others are in source.
json suppressions(unsigned int flags) {
  json list = json::array();
  auto add = [&list](char const* kind, char const* justification) {
    list.push_back({{"kind", kind}, {"status", "accepted"}, {"justification", justification}});
  };
  if (flags & VELK::ZOXAPI::ZOX_SUPPRESSED_BY_COMMENT) add("inSource", "Suppressed by a comment region.");
  if (flags & VELK::ZOXAPI::ZOX_PRAGMA_HIDDEN) add("inSource", "Hidden by a pragma.");
  if (flags & VELK::ZOXAPI::ZOX_SUPPRESSED_BY_BASELINE) add("external", "Suppressed by a baseline entry.");
  if (flags & VELK::ZOXAPI::ZOX_MACRO_HIDDEN) add("inSource", "Hidden in a macro expansion.");
  return list;
}

}  // namespace

// Levels 7 and above are errors, 4 to 6 warnings, the rest notes; level 5 gives "warning".
char const* sarifLevel(int level) {
  if (level >= 7) return "error";
  if (level >= 4) return "warning";
  return "note";
}

std::string pathToUri(std::string const& path) {
  static char const kHex[] = "0123456789ABCDEF";
  std::string uri = (!path.empty() && path.front() == '/') ? "file://" : "";
  for (unsigned char c : path) {
    bool const plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

json reportToSarif(Report const& report, MessageCatalog& catalog, WriterSettings const& settings) {
  // Rules: one per (language, message number) of a top-level diagnostic, in that order.
  std::map<std::pair<int, int>, int> ruleIndex;
  // Only top-level diagnostics make rules; the std::map orders them by language and then number,
  // not by first appearance, and the loop below turns each map value into the rule's index.
  for (FileReport const& file : report.files()) {
    for (ZOXDiagnostic const* d : file.diagnostics) {
      if (d) ruleIndex.emplace(std::make_pair(static_cast<int>(d->language), d->messageNumber), 0);
    }
  }
  json rules = json::array();
  for (auto& entry : ruleIndex) {
    entry.second = static_cast<int>(rules.size());
    MessageInfo const& info = catalog.lookup(entry.first.second);
    json rule;
    rule["id"] = ruleId(entry.first.first, entry.first.second, settings.language);
    rule["shortDescription"] = {{"text", sentence(info.text)}};
    if (!info.extraText.empty()) rule["fullDescription"] = {{"text", sentence(info.extraText)}};
    rule["defaultConfiguration"] = {{"level", sarifLevel(info.level)}};
    rule["properties"] = {{"language", entry.first.first},
                          {"messageNumber", entry.first.second},
                          {"levelName", info.levelName},
                          {"level", info.level}};
    rules.push_back(std::move(rule));
  }

  json results = json::array();
  for (FileReport const& file : report.files()) {
    // occurrences is per file, so the same diagnostic in two files gets occurrence 0 in each; the
    // path in the key keeps them apart.
    std::map<std::string, int> occurrences;
    std::string const shownPath = displayPath(file.path, settings.baseDirectory);
    for (ZOXDiagnostic const* d : file.diagnostics) {
      if (!d) continue;
      MessageInfo const& info = catalog.lookup(d->messageNumber);
      // Every non-null top-level diagnostic was entered in the first pass, so operator[] finds the
      // index and adds nothing.
      int const index = ruleIndex[std::make_pair(static_cast<int>(d->language), d->messageNumber)];
      std::string const id = ruleId(static_cast<int>(d->language), d->messageNumber, settings.language);
      json result;
      result["ruleId"] = id;
      result["ruleIndex"] = index;
      result["level"] = sarifLevel(info.level);
      result["message"] = {{"text", sentence(formatMessageText(info.text, d->parameters))}};
      // A diagnostic without a position gets no location at all (an empty array is only noise to viewers).
      if (!d->fileName.empty()) {
        result["locations"] = json::array({{{"physicalLocation", physicalLocation(*d, settings.baseDirectory)}}});
      }
      json related = json::array();
      addRelated(related, *d, 1, catalog, settings);
      if (!related.empty()) result["relatedLocations"] = std::move(related);
      json suppressed = suppressions(d->flags);
      if (!suppressed.empty()) result["suppressions"] = std::move(suppressed);

      // The key holds the shown path, rule id and parameters each ended by 0x1f, but no line or
      // column, so moved code keeps its fingerprint; equal keys within one file are told apart by
      // occurrence 0, 1, ..., and the key is hashed by U_getStringFNV64a.
      std::string key = shownPath + '\n' + id + '\n';
      for (std::string const& p : d->parameters) key += p + '\x1f';
      int const occurrence = occurrences[key]++;
      key += '\n' + std::to_string(occurrence);
      result["partialFingerprints"] = {{"zoxDiagnostic/v1", hex64(U_getStringFNV64a(key.data(), key.size()))}};
      results.push_back(std::move(result));
    }
  }

  json notifications = json::array();
  for (LoadFailure const& failure : report.failures()) {
    notifications.push_back({{"level", "error"},
                             {"message",
                              {{"text", sentence("Cannot load the error file '" + failure.errorFile + "' of '" +
                                                 failure.source + "': " + failure.reason)}}}});
  }
  json invocation;
  // The run counts as unsuccessful when any error file failed to load, even though the other
  // files' results are present.
  invocation["executionSuccessful"] = report.failures().empty();
  if (!notifications.empty()) invocation["toolExecutionNotifications"] = std::move(notifications);

  json driver;
  driver["name"] = "zox";
  driver["version"] = ZOX_VERSION;
  driver["semanticVersion"] = ZOX_VERSION;
  driver["informationUri"] = ZOX_INFORMATION_URI;
  driver["rules"] = std::move(rules);

  json run;
  run["tool"] = {{"driver", std::move(driver)}};
  run["invocations"] = json::array({std::move(invocation)});
  std::string base = settings.baseDirectory;
  if (base.empty() || base.back() != '/') base += '/';
  run["originalUriBaseIds"] = {{kSourceRoot, {{"uri", pathToUri(base)}}}};
  run["columnKind"] = "unicodeCodePoints";
  run["results"] = std::move(results);

  json doc;
  doc["$schema"] = "https://json.schemastore.org/sarif-2.1.0.json";
  doc["version"] = "2.1.0";
  doc["runs"] = json::array({std::move(run)});
  return doc;
}

}  // namespace zox
