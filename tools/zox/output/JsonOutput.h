// JsonOutput: the streaming JSON writers of the JSON form (RapidJSON's PrettyWriter, indented for people) and of the
// SARIF form (its compact Writer: SARIF logs are read by tools, and uploads are limited in size), both on an
// OutputSink, and the string helpers that apply the replacement rule of TextSafety.h to every text before it is
// written; the writer then escapes quotes, backslashes and control characters.
#ifndef VELK_TOOLS_ZOX_OUTPUT_JSONOUTPUT_H
#define VELK_TOOLS_ZOX_OUTPUT_JSONOUTPUT_H

#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

#include <string>

#include "output/OutputSink.h"
#include "output/TextSafety.h"

namespace zox {

using JsonWriter = rapidjson::PrettyWriter<OutputSink>;
using CompactJsonWriter = rapidjson::Writer<OutputSink>;

template <typename Writer>
void jsonString(Writer& w, char const* text, std::size_t size) {
  if (isValidUtf8(text, size)) {
    w.String(text, static_cast<rapidjson::SizeType>(size));
  } else {
    std::string valid;
    appendValidUtf8(valid, text, size);
    w.String(valid.data(), static_cast<rapidjson::SizeType>(valid.size()));
  }
}
template <typename Writer>
void jsonString(Writer& w, std::string const& text) {
  jsonString(w, text.data(), text.size());
}

// A member name and a string value.
template <typename Writer>
void jsonMember(Writer& w, char const* name, std::string const& value) {
  w.Key(name);
  jsonString(w, value);
}

}  // namespace zox

#endif
