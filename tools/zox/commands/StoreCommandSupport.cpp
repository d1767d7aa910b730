// The shared parts of the run store's subcommands (see StoreCommandSupport.h).
#include "commands/StoreCommandSupport.h"

#include <rapidjson/reader.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "output/TextSafety.h"

namespace zox {

// Only kFailed, a failed statement, gives 4. Every other kind, such as a store that cannot be
// reached or a reference that names nothing, gives 2.
int storeErrorStatus(store::StoreError const& error) {
  return error.kind() == store::StoreError::Kind::kFailed ? kExitOutput : kExitUsage;
}

std::unique_ptr<store::RunStore> openStoreForCommand(std::string const& db, bool create) {
  store::OpenOptions options;
  options.create = create;
  return store::openRunStore(db, options);
}

// Visits every triage entry, and the callback returns true for each. Entries whose status is
// unreviewed are left out, so the map holds only reviews that have an effect. emplace keeps the
// first entry when a fingerprint comes twice.
ReviewMap reviewStatuses(store::RunStore& store) {
  ReviewMap reviews;
  store.forEachTriage([&reviews](store::TriageEntry const& entry) {
    if (entry.status != store::TriageStatus::kUnreviewed) reviews.emplace(entry.fingerprint, entry);
    return true;
  });
  return reviews;
}

store::TriageEntry const* reviewOf(ReviewMap const& reviews, std::string const& fingerprint) {
  auto const found = reviews.find(fingerprint);
  return found == reviews.end() ? nullptr : &found->second;
}

// Only an active diagnostic can become suppressed by review. One already suppressed by comment or
// baseline, or hidden, reports its stored state even when it has been reviewed.
bool suppressedByReview(ReviewMap const& reviews, store::Diagnostic const& diagnostic) {
  if (diagnostic.state != store::DiagnosticState::kActive) return false;
  store::TriageEntry const* review = reviewOf(reviews, diagnostic.fingerprint);
  return review && store::suppressesByReview(review->status);
}

// With no file, the sink writes straight to standard output and m_replacing stays null. Otherwise
// the sink fills the replacing file's buffer, and errno is read right after the failed open so
// that the message gives its cause.
bool CommandOutput::open(std::string const& file, std::string& error) {
  m_file = file;
  if (file.empty()) {
    m_sink = std::make_unique<OutputSink>(STDOUT_FILENO);
    return true;
  }
  m_replacing = VELK::ZOXAPI::ZOXReplacingFile::open(file);
  if (!m_replacing) {
    error = "cannot create '" + file + "': " + std::strerror(errno);
    return false;
  }
  m_sink = std::make_unique<OutputSink>(m_replacing->buffer());
  return true;
}

// Requires a successful open, because m_sink is dereferenced. Flushing first brings any write
// error to light. The file is committed only when the sink is fine, so a failed write leaves the
// previous file in place. Standard output has nothing to commit.
bool CommandOutput::finish(std::string& error) {
  m_sink->flush();
  if (!m_sink->ok()) {
    error = m_sink->error();
    return false;
  }
  if (m_replacing && !m_replacing->commit()) {
    error = "cannot replace '" + m_file + "': " + std::strerror(errno);
    return false;
  }
  return true;
}

// For example, 3 gives "level 3", and store::kUnknownLevel gives "level ?".
std::string levelText(int level) {
  return level == store::kUnknownLevel ? std::string("level ?") : "level " + std::to_string(level);
}

std::string stateText(store::Diagnostic const& diagnostic, bool byReview) {
  return byReview ? "suppressed by review" : stateText(diagnostic.state);
}

// Each of the four states has its own text. A value outside them falls through to "active".
std::string stateText(store::DiagnosticState state) {
  switch (state) {
    case store::DiagnosticState::kActive:
      return "active";
    case store::DiagnosticState::kSuppressedByComment:
      return "suppressed by comment";
    case store::DiagnosticState::kSuppressedByBaseline:
      return "suppressed by baseline";
    case store::DiagnosticState::kHidden:
      return "hidden";
  }
  return "active";
}

// Each text part goes through singleLine, giving for example "src/a.c:12:5: level 2: message text
// [R1]".
std::string diagnosticLine(store::Diagnostic const& d) {
  return singleLine(d.path) + ":" + std::to_string(d.line) + ":" + std::to_string(d.column) + ": " +
         levelText(d.level) + ": " + singleLine(d.message) + " [" + singleLine(d.ruleId) + "]";
}

std::string reviewText(store::TriageEntry const& entry) {
  return std::string(store::triageStatusName(entry.status)) + " by " + singleLine(entry.author) + " at " +
         store::formatTime(entry.timeMs) + ": " + singleLine(entry.reason);
}

// The tag part is left out when the tag is empty: "run 4 (nightly, TIME)" without one, "run 4
// (nightly, tag rc, TIME)" with one.
std::string runText(store::StoredRun const& run) {
  std::string text = "run " + std::to_string(run.id) + " (" + singleLine(run.series);
  if (!run.tag.empty()) text += ", tag " + singleLine(run.tag);
  return text + ", " + store::formatTime(run.timeMs) + ")";
}

namespace {

// Sub-diagnostics nest no deeper than this in what the JSON form writes; deeper stored text is not copied.
int const kMaxSubDiagnosticDepth = 256;

// A SAX handler that checks nesting only.
struct DepthCheck : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, DepthCheck> {
  // The current nesting of objects and arrays, raised on each start and lowered on each end.
  int depth = 0;
  bool Default() { return true; }
  // Returning false from a start handler makes rapidjson stop with a parse error, so nesting
  // beyond kMaxSubDiagnosticDepth rejects the text.
  bool StartObject() { return ++depth <= kMaxSubDiagnosticDepth; }
  // The comma operator lowers the depth and then returns true, so closing a level never stops the
  // parse.
  bool EndObject(rapidjson::SizeType) { return --depth, true; }
  bool StartArray() { return ++depth <= kMaxSubDiagnosticDepth; }
  bool EndArray(rapidjson::SizeType) { return --depth, true; }
};

// Iterative parsing uses no recursion. Encoding validation rejects text that is not valid UTF-8.
int const kSubParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;

// Writes the stored sub-diagnostics text: as it is when it is one well-formed JSON array of valid UTF-8 within the
// nesting bound, else as an empty array. Both passes read iteratively, so no stored text can exhaust the stack.
void writeSubDiagnostics(JsonWriter& w, std::string const& text) {
  // The first character other than whitespace must be '[', so an empty text, a text of only
  // whitespace, or any JSON value that is not an array is replaced by [].
  std::size_t const start = text.find_first_not_of(" \t\r\n");
  bool ok = start != std::string::npos && text[start] == '[';
  if (ok) {
    rapidjson::Reader reader;
    rapidjson::StringStream in(text.c_str());
    DepthCheck check;
    // StringStream reads c_str() only up to the first NUL, so a text holding one is rejected
    // rather than checked only in part.
    ok = text.find('\0') == std::string::npos && !reader.Parse<kSubParseFlags>(in, check).IsError();
  }
  if (!ok) {
    w.StartArray();
    w.EndArray();
    return;
  }
  // The second pass hands the same events to the JSON writer, which writes the array again. The
  // first pass has already shown that the parse succeeds.
  rapidjson::Reader reader;
  rapidjson::StringStream in(text.c_str());
  reader.Parse<kSubParseFlags>(in, w);
}

}  // namespace

// The tag is written as null when it is empty, and previous is null when previousId is 0, which
// marks the first run of its series.
void writeRunJson(JsonWriter& w, store::StoredRun const& run) {
  w.StartObject();
  w.Key("id");
  w.Int64(run.id);
  jsonMember(w, "series", run.series);
  w.Key("tag");
  if (run.tag.empty()) {
    w.Null();
  } else {
    jsonString(w, run.tag);
  }
  jsonMember(w, "time", store::formatTime(run.timeMs));
  jsonMember(w, "toolVersion", run.toolVersion);
  jsonMember(w, "sourceRoot", run.sourceRoot);
  w.Key("language");
  w.Int(run.language);
  w.Key("counts");
  w.StartObject();
  store::RunCounts const& c = run.counts;
  // The keys are written in the order of this table.
  std::pair<char const*, std::int64_t> const counts[] = {{"sources", c.sources},
                                                         {"loaded", c.loaded},
                                                         {"files", c.files},
                                                         {"syntaxErrors", c.syntaxErrors},
                                                         {"failures", c.failures},
                                                         {"diagnostics", c.diagnostics},
                                                         {"active", c.active},
                                                         {"suppressedByComment", c.suppressedByComment},
                                                         {"suppressedByBaseline", c.suppressedByBaseline},
                                                         {"hidden", c.hidden}};
  for (auto const& count : counts) {
    w.Key(count.first);
    w.Int64(count.second);
  }
  w.EndObject();
  w.Key("previous");
  if (run.previousId == 0) {
    w.Null();
  } else {
    w.Int64(run.previousId);
  }
  w.Key("new");
  w.Int64(run.fresh);
  w.Key("fixed");
  w.Int64(run.fixed);
  w.EndObject();
}

void writeDiagnosticJsonMembers(JsonWriter& w, store::Diagnostic const& d, store::TriageEntry const* review,
                                bool byReview) {
  jsonMember(w, "fingerprint", d.fingerprint);
  jsonMember(w, "fileName", d.path);
  w.Key("line");
  w.Int(d.line);
  w.Key("column");
  w.Int(d.column);
  jsonMember(w, "ruleId", d.ruleId);
  w.Key("language");
  w.Int(d.language);
  w.Key("messageNumber");
  w.Int(d.messageNumber);
  w.Key("level");
  // The unknown-level sentinel is written as null, not as a number.
  if (d.level == store::kUnknownLevel) {
    w.Null();
  } else {
    w.Int(d.level);
  }
  jsonMember(w, "message", d.message);
  // When byReview is set, the state "suppressed-by-review" replaces the stored state's name.
  jsonMember(w, "state", byReview ? kSuppressedByReviewName : store::diagnosticStateName(d.state));
  w.Key("parameters");
  w.StartArray();
  for (std::string const& p : d.parameters) jsonString(w, p);
  w.EndArray();
  w.Key("subDiagnostics");
  // Stored as the JSON form wrote them; written again through the writer, so that only well-formed JSON reaches
  // the output, whatever the database holds.
  writeSubDiagnostics(w, d.subDiagnostics);
  // The review object is written only for a non-null entry, such as what reviewOf returns for a
  // fingerprint that has a review status.
  if (review) {
    w.Key("review");
    w.StartObject();
    jsonMember(w, "status", store::triageStatusName(review->status));
    jsonMember(w, "reason", review->reason);
    jsonMember(w, "author", review->author);
    jsonMember(w, "time", store::formatTime(review->timeMs));
    w.EndObject();
  }
}

}  // namespace zox
