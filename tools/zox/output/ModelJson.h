// ModelJson: the JSON objects of the model that the JSON form and the SARIF run's property bag both write, on either
// of the writers of JsonOutput.h:
//   statistics  {"rules": [{"ruleId", "language", "messageNumber", "text", "count"}], "levels": [{"levelName",
//               "level", "count"}], "files": [{"path", "count"}], "states": {"active", "suppressedByComment",
//               "suppressedByBaseline", "hidden"[, "new", "unchanged", "absent"]}} in the orders of Statistics.h
//   comparison  {"baseline", "newOnly", "new", "unchanged", "absent"}
#ifndef VELK_TOOLS_ZOX_OUTPUT_MODELJSON_H
#define VELK_TOOLS_ZOX_OUTPUT_MODELJSON_H

#include <string>

#include "input/MessageCatalog.h"
#include "model/Selection.h"
#include "model/Statistics.h"
#include "output/JsonOutput.h"

namespace zox {

// The "statistics" object.
template <typename Writer>
void writeStatistics(Writer& w, Statistics const& statistics, MessageCatalog& catalog) {
  w.StartObject();
  w.Key("rules");
  w.StartArray();
  for (Statistics::RuleCount const& rule : statistics.rules(catalog)) {
    w.StartObject();
    jsonMember(w, "ruleId", rule.ruleId);
    w.Key("language");
    w.Int(rule.language);
    w.Key("messageNumber");
    w.Int(rule.messageNumber);
    jsonMember(w, "text", rule.text);
    w.Key("count");
    w.Int(rule.count);
    w.EndObject();
  }
  w.EndArray();
  w.Key("levels");
  w.StartArray();
  for (Statistics::LevelCount const& level : statistics.levels()) {
    w.StartObject();
    jsonMember(w, "levelName", level.levelName);
    w.Key("level");
    if (level.level == kUnknownLevel) {
      w.Null();
    } else {
      w.Int(level.level);
    }
    w.Key("count");
    w.Int(level.count);
    w.EndObject();
  }
  w.EndArray();
  w.Key("files");
  w.StartArray();
  for (auto const& file : statistics.topFiles()) {
    w.StartObject();
    jsonMember(w, "path", file.first);
    w.Key("count");
    w.Int(file.second);
    w.EndObject();
  }
  w.EndArray();
  w.Key("states");
  w.StartObject();
  for (auto const& state : statistics.states()) {
    w.Key(state.first);
    w.Int(state.second);
  }
  w.EndObject();
  w.EndObject();
}

// The "comparison" object of the JSON form and the SARIF property bag: {"baseline", "newOnly", "new", "unchanged",
// "absent"}.
template <typename Writer>
void writeComparison(Writer& w, Selection const& selection, std::string const& baselineFile) {
  w.StartObject();
  jsonMember(w, "baseline", baselineFile);
  w.Key("newOnly");
  w.Bool(selection.newOnly());
  w.Key("new");
  w.Int(selection.counts().fresh);
  w.Key("unchanged");
  w.Int(selection.counts().unchanged);
  w.Key("absent");
  w.Int(selection.counts().absent);
  w.EndObject();
}

}  // namespace zox

#endif
