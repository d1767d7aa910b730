// Names of the record vocabularies, times and the stored form of parameter lists (see RunRecords.h).
#include "store/RunRecords.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace zox::store {

namespace {

struct StateName {
  DiagnosticState state;
  char const* name;
};
// Both the name and the parse function walk this table, so each stored name reads back as the
// state it came from.
StateName const kStateNames[] = {{DiagnosticState::kActive, "active"},
                                 {DiagnosticState::kSuppressedByComment, "suppressed-by-comment"},
                                 {DiagnosticState::kSuppressedByBaseline, "suppressed-by-baseline"},
                                 {DiagnosticState::kHidden, "hidden"}};

struct StatusName {
  TriageStatus status;
  char const* name;
};
StatusName const kStatusNames[] = {{TriageStatus::kUnreviewed, "unreviewed"},
                                   {TriageStatus::kFalsePositive, "false-positive"},
                                   {TriageStatus::kIntentional, "intentional"},
                                   {TriageStatus::kConfirmed, "confirmed"}};

}  // namespace

char const* diagnosticStateName(DiagnosticState state) {
  for (auto const& entry : kStateNames) {
    if (entry.state == state) return entry.name;
  }
  // A value missing from the table is written as "active".
  return "active";
}

// The match is exact and case-sensitive. state is left unchanged when false is returned.
bool parseDiagnosticState(std::string_view name, DiagnosticState& state) {
  for (auto const& entry : kStateNames) {
    if (name == entry.name) {
      state = entry.state;
      return true;
    }
  }
  return false;
}

char const* triageStatusName(TriageStatus status) {
  for (auto const& entry : kStatusNames) {
    if (entry.status == status) return entry.name;
  }
  // A value missing from the table is written as "unreviewed".
  return "unreviewed";
}

bool parseTriageStatus(std::string_view name, TriageStatus& status) {
  for (auto const& entry : kStatusNames) {
    if (name == entry.name) {
      status = entry.status;
      return true;
    }
  }
  return false;
}

// Only false-positive and intentional suppress; unreviewed and confirmed leave a diagnostic
// active.
bool suppressesByReview(TriageStatus status) {
  return status == TriageStatus::kFalsePositive || status == TriageStatus::kIntentional;
}

char const* changeName(Change change) {
  switch (change) {
    case Change::kNew:
      return "new";
    case Change::kUnchanged:
      return "unchanged";
    case Change::kFixed:
      return "fixed";
  }
  // Reached only for a value outside the three enumerators.
  return "new";
}

// Division truncates toward zero, so a negative remainder is moved into the seconds. For example,
// -1 ms gives seconds 0 and millis -1, which becomes -1 and 999: "1969-12-31T23:59:59.999Z". 1500
// gives "1970-01-01T00:00:01.500Z".
std::string formatTime(std::int64_t timeMs) {
  std::int64_t seconds = timeMs / 1000;
  std::int64_t millis = timeMs % 1000;
  if (millis < 0) {
    millis += 1000;
    seconds -= 1;
  }
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  // A time that gmtime_r cannot convert is shown as "?".
  if (!gmtime_r(&t, &utc)) return "?";
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
  return text;
}

std::int64_t currentTimeMs() {
  // Milliseconds since the system clock's epoch, the unit that formatTime reads.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Each parameter is written as its byte length, a ':' and its bytes, so any byte (colons included)
// can appear in a parameter. For example, {"ab", ""} gives "2:ab0:".
std::string encodeParameters(std::vector<std::string> const& parameters) {
  std::string out;
  for (auto const& p : parameters) {
    out += std::to_string(p.size());
    out += ':';
    out += p;
  }
  return out;
}

// Reverses encodeParameters: "2:ab0:" gives {"ab", ""}. Empty input gives an empty list and true.
// On false, parameters keeps the items decoded before the fault.
bool decodeParameters(std::string_view bytes, std::vector<std::string>& parameters) {
  parameters.clear();
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t length = 0;
    std::size_t digits = 0;
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') {
      if (++digits > 18) return false;  // far beyond any stored value; keeps length from overflowing
      length = length * 10 + static_cast<std::size_t>(bytes[at] - '0');
      ++at;
    }
    // A length needs at least one digit followed by a ':'.
    if (digits == 0 || at >= bytes.size() || bytes[at] != ':') return false;
    ++at;
    // Compared as a remainder so that a huge length cannot overflow at + length.
    if (length > bytes.size() - at) return false;
    parameters.emplace_back(bytes.substr(at, length));
    at += length;
  }
  return true;
}

}  // namespace zox::store
