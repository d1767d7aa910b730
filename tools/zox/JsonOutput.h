// JsonOutput: the streaming JSON writer of the JSON and SARIF forms (RapidJSON's PrettyWriter on an OutputSink) and
// the string helper that applies the replacement rule of TextSafety.h to every text before it is written; the
// writer then escapes quotes, backslashes and control characters.
#ifndef VELK_TOOLS_ZOX_JSONOUTPUT_H
#define VELK_TOOLS_ZOX_JSONOUTPUT_H

#include <rapidjson/prettywriter.h>

#include <string>

#include "OutputSink.h"
#include "TextSafety.h"

namespace zox {

using JsonWriter = rapidjson::PrettyWriter<OutputSink>;

inline void jsonString(JsonWriter& w, char const* text, std::size_t size) {
  if (isValidUtf8(text, size)) {
    w.String(text, static_cast<rapidjson::SizeType>(size));
  } else {
    std::string valid;
    appendValidUtf8(valid, text, size);
    w.String(valid.data(), static_cast<rapidjson::SizeType>(valid.size()));
  }
}
inline void jsonString(JsonWriter& w, std::string const& text) { jsonString(w, text.data(), text.size()); }

// A member name and a string value.
inline void jsonMember(JsonWriter& w, char const* name, std::string const& value) {
  w.Key(name);
  jsonString(w, value);
}

}  // namespace zox

#endif
