// The SARIF suppressions of a result, shared by the report's SARIF form and the comparison of stored runs: one per
// suppression flag, and an external one for a review status that suppresses the diagnostic, with the review's
// reason as justification.
#ifndef VELK_TOOLS_ZOX_OUTPUT_SARIFSUPPRESSIONS_H
#define VELK_TOOLS_ZOX_OUTPUT_SARIFSUPPRESSIONS_H

#include "api/ZOX.h"
#include "model/ReportedFile.h"
#include "output/JsonOutput.h"

namespace zox {

// Writes the result's "suppressions" array, or nothing when flags is 0 and review is null.
template <typename Writer>
void writeSarifSuppressions(Writer& w, unsigned int flags, Review const* review) {
  if (flags == 0 && !review) return;
  w.Key("suppressions");
  w.StartArray();
  auto add = [&w](char const* kind, std::string const& justification) {
    w.StartObject();
    jsonMember(w, "kind", kind);
    jsonMember(w, "status", "accepted");
    jsonMember(w, "justification", justification);
  };
  auto const flagged = [&](char const* kind, char const* justification) {
    add(kind, justification);
    w.EndObject();
  };
  if (flags & VELK::ZOXAPI::ZOX_SUPPRESSED_BY_COMMENT) flagged("inSource", "Suppressed by a comment region.");
  if (flags & VELK::ZOXAPI::ZOX_PRAGMA_HIDDEN) flagged("inSource", "Hidden by a pragma.");
  if (flags & VELK::ZOXAPI::ZOX_SUPPRESSED_BY_BASELINE) flagged("external", "Suppressed by a baseline entry.");
  if (flags & VELK::ZOXAPI::ZOX_MACRO_HIDDEN) flagged("inSource", "Hidden in a macro expansion.");
  if (review) {
    add("external", review->reason);
    w.Key("properties");
    w.StartObject();
    jsonMember(w, "reviewStatus", review->status);
    jsonMember(w, "author", review->author);
    jsonMember(w, "time", review->time);
    w.EndObject();
    w.EndObject();
  }
  w.EndArray();
}

}  // namespace zox

#endif
