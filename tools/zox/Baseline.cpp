// Reading a baseline report with RapidJSON's streaming reader (see Baseline.h).
#include "Baseline.h"

#include <rapidjson/reader.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <tuple>

#include "JsonPath.h"

namespace zox {

namespace {

// Deeper nesting than any report of zox holds is refused rather than followed.
std::size_t const kMaxDepth = 64;

// Where the records are, as paths of member names with "#" for an array element.
char const* const kJsonRecord = "/files/#/diagnostics/#";
// Records and their locations are recognised by exact path; kSarifLocation is matched against the
// path below a record, as in "/runs/#/results/#" + "/locations/#".
char const* const kSarifRecord = "/runs/#/results/#";
char const* const kSarifLocation = "/locations/#";

// Exactly 16 lowercase hex digits, so strtoull in base 16 always fits the value in 64 bits;
// uppercase or shorter text is refused.
bool isFingerprint(std::string const& text) {
  if (text.size() != 16) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path of a SARIF artifact URI as zox writes it: percent-decoded, "file://" removed.
std::string uriToPath(std::string const& uri) {
  std::string const scheme = "file://";
  std::size_t const start = uri.compare(0, scheme.size(), scheme) == 0 ? scheme.size() : 0;
  std::string path;
  for (std::size_t i = start; i < uri.size(); ++i) {
    // A '%' without two hex digits after it is copied as it stands, together with the characters
    // that follow.
    if (uri[i] == '%' && i + 2 < uri.size() && hexValue(uri[i + 1]) >= 0 && hexValue(uri[i + 2]) >= 0) {
      path += static_cast<char>(hexValue(uri[i + 1]) * 16 + hexValue(uri[i + 2]));
      i += 2;
    } else {
      path += uri[i];
    }
  }
  return path;
}

// Follows the document as a path of member names and collects the records of either form.
class Collector : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Collector> {
 public:
  // With wanted null, only the fingerprints of the records are kept (in fingerprints); else the whole records whose
  // index (counted over the records of the run) is wanted (in records).
  Collector(int runLanguage, std::vector<char> const* wanted) : m_runLanguage(runLanguage), m_wanted(wanted) {}

  // Null, booleans and doubles carry nothing the collector keeps; they only advance the element
  // position when they are in an array.
  bool Default() {
    m_path.element();
    return true;
  }
  bool Int(int i) { return number(i); }
  // Values above INT_MAX become -1 instead of wrapping to a negative number of their own.
  bool Uint(unsigned u) { return number(u > 2147483647u ? -1 : static_cast<int>(u)); }
  bool String(char const* text, rapidjson::SizeType length, bool) {
    m_path.element();
    text_(std::string(text, length));
    return true;
  }
  bool StartObject() { return open(false); }
  bool StartArray() { return open(true); }
  bool Key(char const* text, rapidjson::SizeType length, bool) {
    m_path.key(text, length);
    return true;
  }
  bool EndObject(rapidjson::SizeType) { return close(); }
  bool EndArray(rapidjson::SizeType) { return close(); }

  std::vector<std::uint64_t> fingerprints;
  std::vector<BaselineRecord> records;
  std::string error;
  bool sawFormatVersion = false;
  bool sawRuns = false;
  int formatVersion = -1;
  std::string toolName;    // JSON
  std::string driverName;  // SARIF (of the last run)
  std::string sarifVersion;
  int runs = 0;

 private:
  // element() comes first, so a container inside an array gets its "/#" path before the record and
  // location checks compare it.
  bool open(bool array) {
    m_path.element();
    std::string const& path = m_path.path();
    if (path == "/runs") sawRuns = true;
    // Counts each object in "/runs", so read() can insist on a single run.
    if (!array && path == "/runs/#") ++runs;
    if (!array && (path == kJsonRecord || path == kSarifRecord)) {
      m_record = BaselineRecord();
      m_recordBase = path.size();
      m_inRecord = true;
      m_absent = false;
      m_locations = 0;
    }
    // Counts the location objects of the current record; number() and text_() take fields only
    // while this is 1, that is, from the first location.
    if (!array && m_inRecord && path.compare(m_recordBase, std::string::npos, kSarifLocation) == 0) ++m_locations;
    // The depth limit is checked after the record state is set; a false return stops the RapidJSON
    // parse, and read() reports it as refused.
    if (!m_path.open(array)) {
      error = "nested deeper than " + std::to_string(m_path.maxDepth()) + " levels";
      return false;
    }
    return true;
  }

  bool close() {
    m_path.close();
    // Inner containers close back to longer paths, so only the record object itself brings the
    // path back to m_recordBase.
    if (m_inRecord && m_path.path().size() == m_recordBase) {
      m_inRecord = false;
      return finishRecord();
    }
    return true;
  }

  bool finishRecord() {
    // Absent records take no index, so both reads of the file number the same records the same
    // way, and m_wanted lines up with m_matched.
    if (m_absent) return true;
    std::size_t const index = m_count++;
    if (!isFingerprint(m_record.fingerprint)) {
      // The index is 1-based for the message, so the third counted record is reported as
      // "diagnostic 3".
      error = "diagnostic " + std::to_string(index + 1) + " has no fingerprint of zox";
      return false;
    }
    if (!parseRuleId(m_record.ruleId, m_runLanguage, m_record.language, m_record.messageNumber)) {
      error = "diagnostic " + std::to_string(index + 1) + " has no rule id of zox";
      return false;
    }
    if (!m_wanted) {
      fingerprints.push_back(std::strtoull(m_record.fingerprint.c_str(), nullptr, 16));
    } else if (index < m_wanted->size() && (*m_wanted)[index]) {
      records.push_back(std::move(m_record));
    }
    return true;
  }

  // The member of the current record the path names; empty outside records.
  std::string recordMember() const {
    if (!m_inRecord || m_path.path().size() <= m_recordBase) return "";
    return m_path.path().substr(m_recordBase);
  }

  // Values outside records still update formatVersion; inside a record, "/line" and "/column" are
  // the JSON form and region startLine and startColumn are the SARIF form.
  bool number(int n) {
    m_path.element();
    if (m_path.path() == "/formatVersion") {
      sawFormatVersion = true;
      formatVersion = n;
    }
    std::string const member = recordMember();
    if (member == "/line" || (member == "/locations/#/physicalLocation/region/startLine" && m_locations == 1)) {
      m_record.line = n;
    } else if (member == "/column" ||
               (member == "/locations/#/physicalLocation/region/startColumn" && m_locations == 1)) {
      m_record.column = n;
    }
    return true;
  }

  void text_(std::string text) {
    std::string const& path = m_path.path();
    if (path == "/tool/name") toolName = text;
    if (path == "/version") sarifVersion = text;
    if (path == "/runs/#/tool/driver/name") driverName = text;
    // A string formatVersion still identifies the JSON form but leaves formatVersion at -1, so
    // read() reports version -1.
    if (path == "/formatVersion") sawFormatVersion = true;
    std::string const member = recordMember();
    if (member.empty()) return;
    if (member == "/fingerprint" || member == "/partialFingerprints/zoxDiagnostic/v1") {
      m_record.fingerprint = std::move(text);
    } else if (member == "/ruleId") {
      m_record.ruleId = std::move(text);
    } else if (member == "/fileName") {
      m_record.path = std::move(text);
    } else if (member == "/locations/#/physicalLocation/artifactLocation/uri" && m_locations == 1) {
      m_record.path = uriToPath(text);
    } else if (member == "/message" || member == "/message/text") {
      m_record.message = std::move(text);
    } else if (member == "/severity" || member == "/level") {
      m_record.severity = std::move(text);
    } else if (member == "/baselineState") {
      // Only this exact text marks the record absent; any other baselineState keeps it.
      m_absent = text == "absent";
    }
  }

  int m_runLanguage;
  std::vector<char> const* m_wanted;
  std::size_t m_count = 0;
  JsonPath m_path{kMaxDepth};
  bool m_inRecord = false;
  // Length of the record's path; the record's member paths are taken from this offset.
  std::size_t m_recordBase = 0;
  BaselineRecord m_record;
  bool m_absent = false;
  int m_locations = 0;
};

}  // namespace

// number and language may already be written when this returns false because of a bad "-L" suffix.
bool parseRuleId(std::string const& id, int runLanguage, int& language, int& number) {
  std::size_t i = 1;
  if (id.size() < 5 || id[0] != 'M') return false;
  while (i < id.size() && id[i] >= '0' && id[i] <= '9') ++i;
  // i counts the 'M' and the digits, so 4 to 9 digits are allowed. For example, "M01234" stops at
  // i=6 and gives number 1234 with runLanguage, and "M1234-L2" gives i=5 and language 2.
  if (i < 5 || i > 10) return false;
  number = std::atoi(id.substr(1, i - 1).c_str());
  language = runLanguage;
  if (i == id.size()) return true;
  if (id.size() != i + 3 || id[i] != '-' || id[i + 1] != 'L' || id[i + 2] < '0' || id[i + 2] > '4') return false;
  language = id[i + 2] - '0';
  return true;
}

bool Baseline::read(std::string const& file, int runLanguage, std::string& error) {
  Collector collector(runLanguage, nullptr);
  std::string const name = "the baseline '" + file + "'";
  switch (readJsonFile(file, name, collector, error)) {
    case JsonFileStatus::kOk:
      break;
    case JsonFileStatus::kUnreadable:
      return false;
    case JsonFileStatus::kRefused:
      error = name + " is not a report of zox: " + collector.error;
      return false;
    case JsonFileStatus::kNotWellFormed:
      error = name + " is damaged: not well-formed JSON (" + error + ")";
      return false;
  }
  // A formatVersion without runs is the JSON form and runs without a formatVersion is SARIF; a
  // document with both or neither is refused.
  if (collector.sawFormatVersion && !collector.sawRuns) {
    if (collector.toolName != "zox") {
      error = name + " is not a report of zox (its tool is '" + collector.toolName + "')";
      return false;
    }
    if (collector.formatVersion != 2) {
      error = name + " has format version " + std::to_string(collector.formatVersion) + "; zox reads version 2";
      return false;
    }
  } else if (collector.sawRuns && !collector.sawFormatVersion) {
    if (collector.sarifVersion != "2.1.0" || collector.runs != 1) {
      error = name + " is not a SARIF 2.1.0 log of one run as zox writes it";
      return false;
    }
    if (collector.driverName != "zox") {
      error = name + " is not a report of zox (its tool is '" + collector.driverName + "')";
      return false;
    }
  } else {
    error = name + " is neither a JSON nor a SARIF report of zox";
    return false;
  }

  // Earlier state is replaced only after every check has passed, so a failed read keeps the
  // previous baseline.
  m_file = file;
  m_runLanguage = runLanguage;
  m_entries.clear();
  m_entries.reserve(collector.fingerprints.size());
  for (std::size_t i = 0; i < collector.fingerprints.size(); ++i) {
    m_entries.emplace_back(collector.fingerprints[i], static_cast<std::uint32_t>(i));
  }
  // Sorting the pairs puts equal fingerprints together, ordered by record index.
  std::sort(m_entries.begin(), m_entries.end());
  m_matched.assign(m_entries.size(), 0);
  return true;
}

bool Baseline::match(std::string const& fingerprint) {
  if (!isFingerprint(fingerprint)) return false;
  // Index 0 makes lower_bound land on the first entry with this fingerprint. For example, equal
  // records 3 and 7 are matched in that order, and a third call returns false.
  std::pair<std::uint64_t, std::uint32_t> const first(std::strtoull(fingerprint.c_str(), nullptr, 16), 0);
  for (auto entry = std::lower_bound(m_entries.begin(), m_entries.end(), first);
       entry != m_entries.end() && entry->first == first.first; ++entry) {
    if (!m_matched[entry->second]) {
      m_matched[entry->second] = 1;
      return true;
    }
  }
  return false;
}

std::vector<BaselineRecord> const& Baseline::unmatched(std::string& error) {
  m_unmatched.clear();
  // When every record is matched, the file is not read again.
  if (std::find(m_matched.begin(), m_matched.end(), 0) == m_matched.end()) return m_unmatched;
  std::vector<char> wanted(m_matched.size());
  for (std::size_t i = 0; i < wanted.size(); ++i) wanted[i] = !m_matched[i];
  // The file was checked by read(); reading it again fails only when it changed in between.
  Collector collector(m_runLanguage, &wanted);
  std::string const name = "the baseline '" + m_file + "'";
  if (readJsonFile(m_file, name, collector, error) != JsonFileStatus::kOk ||
      collector.records.size() != static_cast<std::size_t>(std::count(wanted.begin(), wanted.end(), 1))) {
    error = name + " changed while it was read";
    return m_unmatched;
  }
  m_unmatched = std::move(collector.records);
  // A stable sort keeps file order among records with equal path, line, column and rule id.
  std::stable_sort(m_unmatched.begin(), m_unmatched.end(), [](BaselineRecord const& a, BaselineRecord const& b) {
    return std::tie(a.path, a.line, a.column, a.ruleId) < std::tie(b.path, b.line, b.column, b.ruleId);
  });
  return m_unmatched;
}

}  // namespace zox
