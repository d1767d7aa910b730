// The fields every JSON record of a diagnostic carries, from "language" to "message", shared by the JSON form and
// the sub-diagnostics a stored run keeps as the JSON form holds them.
#ifndef VELK_TOOLS_ZOX_OUTPUT_JSONRECORD_H
#define VELK_TOOLS_ZOX_OUTPUT_JSONRECORD_H

#include "api/ZOX.h"
#include "api/ZOXMessageText.h"
#include "input/MessageCatalog.h"
#include "model/ReportedFile.h"
#include "model/Rules.h"
#include "output/FormWriter.h"
#include "output/JsonOutput.h"

namespace zox {

// Writes "language", "fileName", "line", "column", "messageNumber", "parameters", "flags" (without zox's review
// bit), "levelName", "level" (null when unknown), "severity" and "message" of d, whose catalogue entry is info.
template <typename Writer>
void writeJsonRecordFields(Writer& w, VELK::ZOXAPI::ZOXDiagnostic const& d, VELK::ZOXAPI::ZOXMessageInfo const& info,
                           WriterSettings const& settings) {
  w.Key("language");
  w.Int(static_cast<int>(d.language));
  jsonMember(w, "fileName", settings.sourceRoot.shown(d.fileName));
  w.Key("line");
  w.Int(d.line);
  w.Key("column");
  w.Int(d.column);
  w.Key("messageNumber");
  w.Int(d.messageNumber);
  w.Key("parameters");
  w.StartArray();
  for (std::string const& p : d.parameters) jsonString(w, p);
  w.EndArray();
  w.Key("flags");
  w.Uint(d.flags & ~kSuppressedByReview);
  jsonMember(w, "levelName", info.levelName);
  w.Key("level");
  if (info.level == kUnknownLevel) {
    w.Null();
  } else {
    w.Int(info.level);
  }
  jsonMember(w, "severity", severityOf(info.level));
  jsonMember(w, "message", VELK::ZOXAPI::ZOXFormatMessageText(info.text, d.parameters));
}

}  // namespace zox

#endif
