// Reading a baseline report with RapidJSON's streaming reader (see Baseline.h).
#include "input/Baseline.h"

#include <rapidjson/reader.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <map>
#include <tuple>

#include "model/Fingerprints.h"
#include "input/JsonPath.h"

namespace zox {

namespace {

// Deeper nesting than any report of zox holds is refused rather than followed.
std::size_t const kMaxDepth = 64;

// Where the records are, as paths of member names with "#" for an array element.
char const* const kJsonRecord = "/files/#/diagnostics/#";
char const* const kSarifRecord = "/runs/#/results/#";
char const* const kSarifLocation = "/locations/#";

bool isFingerprint(std::string const& text) {
  std::uint64_t hash;
  return parseHex16(text, hash);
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

  bool Default() {
    m_path.element();
    return true;
  }
  bool Int(int i) { return number(i); }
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

  // The first pass's record of each diagnostic: fingerprint, group key (0 when none) and line.
  struct Kept {
    std::uint64_t fingerprint;
    std::uint64_t group;
    int line;
  };
  std::vector<Kept> kept;
  std::vector<BaselineRecord> records;
  std::size_t firstWithoutGroup = 0;  // numbered from 1; 0 when every record has a group key
  std::size_t firstSarifV1 = 0;       // the first result with only a "zoxDiagnostic/v1" fingerprint
  std::size_t firstSarifV2 = 0;       // the first result with a "zoxDiagnostic/v2" fingerprint
  std::string error;
  bool sawFormatVersion = false;
  bool sawRuns = false;
  int formatVersion = -1;
  std::string toolName;    // JSON
  std::string driverName;  // SARIF (of the last run)
  std::string sarifVersion;
  int runs = 0;

 private:
  bool open(bool array) {
    m_path.element();
    std::string const& path = m_path.path();
    if (path == "/runs") sawRuns = true;
    if (!array && path == "/runs/#") ++runs;
    if (!array && (path == kJsonRecord || path == kSarifRecord)) {
      m_record = BaselineRecord();
      m_legacyFingerprint.clear();
      m_recordBase = path.size();
      m_inRecord = true;
      m_absent = false;
      m_sarifV2 = false;
      m_locations = 0;
    }
    if (!array && m_inRecord && path.compare(m_recordBase, std::string::npos, kSarifLocation) == 0) ++m_locations;
    if (!m_path.open(array)) {
      error = "nested deeper than " + std::to_string(m_path.maxDepth()) + " levels";
      return false;
    }
    return true;
  }

  bool close() {
    m_path.close();
    if (m_inRecord && m_path.path().size() == m_recordBase) {
      m_inRecord = false;
      return finishRecord();
    }
    return true;
  }

  bool finishRecord() {
    if (m_absent) return true;
    std::size_t const index = m_count++;
    if (m_record.fingerprint.empty()) {
      // A SARIF result of an earlier version.
      m_record.fingerprint = std::move(m_legacyFingerprint);
      if (isFingerprint(m_record.fingerprint) && firstSarifV1 == 0) firstSarifV1 = index + 1;
    } else if (m_sarifV2 && firstSarifV2 == 0) {
      firstSarifV2 = index + 1;
    }
    if (!isFingerprint(m_record.fingerprint)) {
      error = "diagnostic " + std::to_string(index + 1) + " has no fingerprint of zox";
      return false;
    }
    if (!parseRuleId(m_record.ruleId, m_runLanguage, m_record.language, m_record.messageNumber)) {
      error = "diagnostic " + std::to_string(index + 1) + " has no rule id of zox";
      return false;
    }
    std::uint64_t group = 0;
    if (!parseHex16(m_record.groupKey, group)) {
      m_record.groupKey.clear();
      if (firstWithoutGroup == 0) firstWithoutGroup = index + 1;
    }
    if (!m_wanted) {
      std::uint64_t fingerprint = 0;
      parseHex16(m_record.fingerprint, fingerprint);
      kept.push_back({fingerprint, group, m_record.line});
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
    if (path == "/formatVersion") sawFormatVersion = true;
    std::string const member = recordMember();
    if (member.empty()) return;
    if (member == "/fingerprint") {
      m_record.fingerprint = std::move(text);
    } else if (member == "/partialFingerprints/zoxDiagnostic/v2") {
      m_record.fingerprint = std::move(text);
      m_sarifV2 = true;
    } else if (member == "/partialFingerprints/zoxDiagnostic/v1") {
      m_legacyFingerprint = std::move(text);
    } else if (member == "/groupKey" || member == "/properties/groupKey") {
      m_record.groupKey = std::move(text);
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
      m_absent = text == "absent";
    }
  }

  int m_runLanguage;
  std::vector<char> const* m_wanted;
  std::size_t m_count = 0;
  JsonPath m_path{kMaxDepth};
  bool m_inRecord = false;
  std::size_t m_recordBase = 0;
  BaselineRecord m_record;
  std::string m_legacyFingerprint;  // SARIF "zoxDiagnostic/v1"
  bool m_absent = false;
  bool m_sarifV2 = false;
  int m_locations = 0;
};

// Whether what collector read is a JSON report of format version 2 or 3, or a SARIF log of one run, written by zox;
// legacy says whether its fingerprints are those of the legacy version. Else false, and error says why.
bool acceptedReport(Collector const& collector, std::string const& name, bool& legacy, std::string& error) {
  if (collector.sawFormatVersion && !collector.sawRuns) {
    if (collector.toolName != "zox") {
      error = name + " is not a report of zox (its tool is '" + collector.toolName + "')";
      return false;
    }
    if (collector.formatVersion != 2 && collector.formatVersion != 3) {
      error = name + " has format version " + std::to_string(collector.formatVersion) + "; zox reads versions 2 and 3";
      return false;
    }
    legacy = collector.formatVersion == 2;
    if (!legacy && collector.firstWithoutGroup != 0) {
      error = name + " is not a report of zox: diagnostic " + std::to_string(collector.firstWithoutGroup) +
              " has no group key";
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
    if (collector.firstSarifV1 != 0 && collector.firstSarifV2 != 0) {
      error = name + " is not a report of zox: diagnostic " +
              std::to_string(std::max(collector.firstSarifV1, collector.firstSarifV2)) +
              " has a fingerprint of another version than diagnostic " +
              std::to_string(std::min(collector.firstSarifV1, collector.firstSarifV2));
      return false;
    }
    legacy = collector.firstSarifV2 == 0;
    if (!legacy && collector.firstWithoutGroup != 0) {
      error = name + " is not a report of zox: diagnostic " + std::to_string(collector.firstWithoutGroup) +
              " has no group key";
      return false;
    }
  } else {
    error = name + " is neither a JSON nor a SARIF report of zox";
    return false;
  }
  return true;
}

}  // namespace

bool parseRuleId(std::string const& id, int runLanguage, int& language, int& number) {
  std::size_t i = 1;
  if (id.size() < 5 || id[0] != 'M') return false;
  while (i < id.size() && id[i] >= '0' && id[i] <= '9') ++i;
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
  if (!acceptedReport(collector, name, m_legacy, error)) return false;

  m_file = file;
  m_runLanguage = runLanguage;
  m_records.clear();
  m_records.reserve(collector.kept.size());
  for (std::size_t i = 0; i < collector.kept.size(); ++i) {
    Collector::Kept const& kept = collector.kept[i];
    m_records.push_back({kept.fingerprint, kept.group, kept.line, static_cast<std::uint32_t>(i)});
  }
  std::sort(m_records.begin(), m_records.end(), [](Entry const& a, Entry const& b) {
    return std::tie(a.group, a.line, a.index) < std::tie(b.group, b.line, b.index);
  });
  m_byFingerprint.clear();
  m_byFingerprint.reserve(m_records.size());
  for (std::size_t i = 0; i < m_records.size(); ++i)
    m_byFingerprint.emplace_back(m_records[i].fingerprint, static_cast<std::uint32_t>(i));
  std::sort(m_byFingerprint.begin(), m_byFingerprint.end());
  m_matched.assign(m_records.size(), 0);
  return true;
}

std::vector<char> Baseline::match(std::vector<CurrentDiagnostic> const& file) {
  std::vector<char> paired(file.size(), 0);
  if (m_legacy) {
    matchLegacy(file, paired);
    return paired;
  }
  Groups const groups = groupsOf(file);
  // 1. By line text. Its pairs are the anchors (baseline line, current line) that say where the lines went.
  Anchors anchors;
  pairByLineText(groups, file, paired, anchors);
  std::sort(anchors.begin(), anchors.end());
  // What is left of each group on either side (steps 2 and 3 of Baseline.h).
  for (auto const& entry : groups) pairLeft(entry.first, entry.second, file, anchors, paired);
  return paired;
}

Baseline::Groups Baseline::groupsOf(std::vector<CurrentDiagnostic> const& file) const {
  Groups groups;
  for (std::size_t i = 0; i < file.size(); ++i) groups[file[i].fingerprint.group].members.push_back(i);
  for (auto& entry : groups) {
    auto const range = std::equal_range(m_records.cbegin(), m_records.cend(), Entry{0, entry.first, 0, 0},
                                        [](Entry const& a, Entry const& b) { return a.group < b.group; });
    entry.second.first = range.first;
    entry.second.last = range.second;
  }
  return groups;
}

void Baseline::pairByLineText(Groups const& groups, std::vector<CurrentDiagnostic> const& file,
                              std::vector<char>& paired, Anchors& anchors) {
  // Each text's members against the baseline's members of the same group and text.
  for (auto const& entry : groups) {
    Group const& group = entry.second;
    if (group.first == group.last) continue;
    std::map<std::uint64_t, std::vector<std::size_t>> byText;
    for (std::size_t i : group.members) {
      if (file[i].fingerprint.lineText) byText[file[i].fingerprint.lineKey].push_back(i);
    }
    for (auto const& text : byText) {
      std::vector<std::uint32_t> positions;
      for (int occurrence = 0;; ++occurrence) {
        std::uint32_t const position = find(occurrenceFingerprint(text.first, occurrence), entry.first);
        if (position == kNone) break;
        positions.push_back(position);
      }
      // The occurrences come in the baseline's report order; pairing wants them by line.
      std::sort(positions.begin(), positions.end());
      pair(positions, text.second, file, paired, &anchors);
    }
  }
}

void Baseline::pairLeft(std::uint64_t groupKey, Group const& group, std::vector<CurrentDiagnostic> const& file,
                        Anchors const& anchors, std::vector<char>& paired) {
  if (group.first == group.last) return;
  // A baseline record without a line text has the legacy fingerprint of its occurrence in the group.
  std::vector<std::uint64_t> legacy;
  for (int occurrence = 0; occurrence < group.last - group.first; ++occurrence)
    legacy.push_back(occurrenceFingerprint(groupKey, occurrence));
  std::sort(legacy.begin(), legacy.end());
  std::vector<std::uint32_t> withText, withoutText;
  for (auto at = group.first; at != group.last; ++at) {
    std::uint32_t const position = static_cast<std::uint32_t>(at - m_records.cbegin());
    if (m_matched[position]) continue;
    (std::binary_search(legacy.begin(), legacy.end(), at->fingerprint) ? withoutText : withText).push_back(position);
  }
  // The members not yet paired: all (-1), those with a line text (1) or those without (0).
  auto const left = [&](int text) {
    std::vector<std::size_t> members;
    for (std::size_t i : group.members) {
      if (!paired[i] && (text < 0 || static_cast<int>(file[i].fingerprint.lineText) == text)) members.push_back(i);
    }
    return members;
  };
  // 2. Both runs read the line and its text changed: the same diagnostic only where its line went.
  pairInPlace(withText, left(1), file, anchors, paired);
  // 3. One of the runs could not read the line: by place alone, as many as there are.
  pair(withoutText, left(-1), file, paired, nullptr);
  pair(unmatchedOf(withText), left(0), file, paired, nullptr);
}

std::uint32_t Baseline::find(std::uint64_t fingerprint, std::uint64_t group) const {
  for (auto at = std::lower_bound(m_byFingerprint.begin(), m_byFingerprint.end(),
                                  std::make_pair(fingerprint, std::uint32_t(0)));
       at != m_byFingerprint.end() && at->first == fingerprint; ++at) {
    if (m_records[at->second].group == group && !m_matched[at->second]) return at->second;
  }
  return kNone;
}

std::vector<std::uint32_t> Baseline::unmatchedOf(std::vector<std::uint32_t> const& positions) const {
  std::vector<std::uint32_t> left;
  for (std::uint32_t position : positions) {
    if (!m_matched[position]) left.push_back(position);
  }
  return left;
}

void Baseline::pair(std::vector<std::uint32_t> const& positions, std::vector<std::size_t> const& members,
                    std::vector<CurrentDiagnostic> const& file, std::vector<char>& paired, Anchors* anchors) {
  if (positions.empty() || members.empty()) return;
  std::vector<int> before;
  before.reserve(positions.size());
  for (std::uint32_t position : positions) before.push_back(m_records[position].line);
  std::vector<int> after;
  after.reserve(members.size());
  for (std::size_t i : members) after.push_back(file[i].line);
  for (auto const& p : alignByPlace(before, after)) {
    m_matched[positions[p.first]] = 1;
    paired[members[p.second]] = 1;
    if (anchors) anchors->emplace_back(before[p.first], after[p.second]);
  }
}

void Baseline::pairInPlace(std::vector<std::uint32_t> const& positions, std::vector<std::size_t> const& members,
                           std::vector<CurrentDiagnostic> const& file, Anchors const& anchors,
                           std::vector<char>& paired) {
  std::size_t next = 0;  // members before it are paired or passed: pairs keep their order
  for (std::uint32_t position : positions) {
    int const line = m_records[position].line;
    // Where the line went: moved as the nearest anchors below and above it moved, when they moved alike (not moved
    // in a file without anchors). Between two anchors that moved apart, lines were inserted or removed: its place
    // is not known.
    long long shift = 0;
    auto const below = std::lower_bound(anchors.begin(), anchors.end(), std::make_pair(line, INT_MIN));
    if (below != anchors.end()) shift = static_cast<long long>(below->second) - below->first;
    if (below != anchors.begin()) {
      auto const above = std::prev(below);
      long long const aboveShift = static_cast<long long>(above->second) - above->first;
      if (below != anchors.end() && aboveShift != shift) continue;
      shift = aboveShift;
    }
    for (std::size_t k = next; k < members.size(); ++k) {
      long long const at = file[members[k]].line;
      if (at - line != shift) continue;
      m_matched[position] = 1;
      paired[members[k]] = 1;
      next = k + 1;
      break;
    }
  }
}

void Baseline::matchLegacy(std::vector<CurrentDiagnostic> const& file, std::vector<char>& paired) {
  for (std::size_t i = 0; i < file.size(); ++i) {
    std::uint64_t const wanted = file[i].fingerprint.legacy;
    for (auto at =
             std::lower_bound(m_byFingerprint.begin(), m_byFingerprint.end(), std::make_pair(wanted, std::uint32_t(0)));
         at != m_byFingerprint.end() && at->first == wanted; ++at) {
      if (!m_matched[at->second]) {
        m_matched[at->second] = 1;
        paired[i] = 1;
        break;
      }
    }
  }
}

std::vector<BaselineRecord> const& Baseline::unmatched(std::string& error) {
  m_unmatched.clear();
  if (std::find(m_matched.begin(), m_matched.end(), 0) == m_matched.end()) return m_unmatched;
  std::vector<char> wanted(m_matched.size());
  for (std::size_t i = 0; i < m_records.size(); ++i) wanted[m_records[i].index] = !m_matched[i];
  // The file was checked by read(); reading it again fails only when it changed in between.
  Collector collector(m_runLanguage, &wanted);
  std::string const name = "the baseline '" + m_file + "'";
  if (readJsonFile(m_file, name, collector, error) != JsonFileStatus::kOk ||
      collector.records.size() != static_cast<std::size_t>(std::count(wanted.begin(), wanted.end(), 1))) {
    error = name + " changed while it was read";
    return m_unmatched;
  }
  m_unmatched = std::move(collector.records);
  std::stable_sort(m_unmatched.begin(), m_unmatched.end(), [](BaselineRecord const& a, BaselineRecord const& b) {
    return std::tie(a.path, a.line, a.column, a.ruleId) < std::tie(b.path, b.line, b.column, b.ruleId);
  });
  return m_unmatched;
}

namespace {

// A pairing's cost: the sum of the changes of the shift (after - before) from one pair to the next, then the sum of
// the shifts.
struct Cost {
  long long variation;
  long long moved;
  bool operator<(Cost const& other) const {
    return variation != other.variation ? variation < other.variation : moved < other.moved;
  }
};

// Row i >= 1 of alignByPlace's table (see there) from row i - 1 (previous): the best costs into current and, for
// each k, the k of a[i - 1] it follows into from[k]. window is scratch space.
void alignRow(std::vector<int> const& a, std::vector<int> const& b, std::size_t i, std::size_t w,
              std::vector<Cost> const& previous, std::vector<Cost>& current, std::uint32_t* from,
              std::deque<std::size_t>& window) {
  long long const step = static_cast<long long>(a[i]) - a[i - 1];
  auto const shiftBefore = [&](std::size_t k) { return static_cast<long long>(b[i - 1 + k]) - a[i - 1]; };
  auto const below = [&](std::size_t k) {  // cost - y of the pair a[i - 1], b[i - 1 + k]
    return Cost{previous[k].variation - shiftBefore(k), previous[k].moved};
  };
  auto const above = [&](std::size_t k) { return Cost{previous[k].variation + shiftBefore(k), previous[k].moved}; };
  window.clear();
  std::size_t prefix = 0;  // k' < prefix have y <= x
  bool havePrefix = false;
  Cost prefixBest{0, 0};
  std::size_t prefixArg = 0;
  for (std::size_t k = 0; k < w; ++k) {
    long long const x = static_cast<long long>(b[i + k]) - a[i];
    while (!window.empty() && !(above(window.back()) < above(k))) window.pop_back();
    window.push_back(k);
    // y <= x, that is b[i - 1 + k'] <= b[i + k] - step.
    while (prefix <= k && static_cast<long long>(b[i - 1 + prefix]) <= static_cast<long long>(b[i + k]) - step) {
      Cost const c = below(prefix);
      if (!havePrefix || c < prefixBest) {
        prefixBest = c;
        prefixArg = prefix;
        havePrefix = true;
      }
      ++prefix;
    }
    while (!window.empty() && window.front() < prefix) window.pop_front();
    Cost best{0, 0};
    std::size_t arg = 0;
    bool have = false;
    if (havePrefix) {
      best = {prefixBest.variation + x, prefixBest.moved};
      arg = prefixArg;
      have = true;
    }
    if (!window.empty()) {
      Cost const c = above(window.front());
      Cost const candidate{c.variation - x, c.moved};
      if (!have || candidate < best) {
        best = candidate;
        arg = window.front();
      }
    }
    current[k] = {best.variation, best.moved + std::llabs(x)};
    from[k] = static_cast<std::uint32_t>(arg);
  }
}

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> alignByPlace(std::vector<int> const& before,
                                                              std::vector<int> const& after) {
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  // The shorter list is a, the longer b: every entry of a is paired, w = |b| - |a| + 1 entries of b are its
  // candidates (the i-th entry of a takes one of b[i, i + w)).
  bool const swapped = before.size() > after.size();
  std::vector<int> const& a = swapped ? after : before;
  std::vector<int> const& b = swapped ? before : after;
  std::size_t const m = a.size();
  std::size_t const w = b.size() - m + 1;
  auto const emit = [&](std::size_t i, std::size_t j) { pairs.emplace_back(swapped ? j : i, swapped ? i : j); };
  if (m == 0) return pairs;
  if (w == 1 || m * w > kAlignBudget) {
    for (std::size_t i = 0; i < m; ++i) emit(i, i);
    return pairs;
  }
  // Row i holds the best cost of pairing a[0..i] with a[i] taking b[i + k], k < w, and the k of a[i - 1] it
  // follows. The cost added by a pair is |x - y|, x its shift and y the shift of the pair before; the rows are
  // computed in O(w) each: the k' whose shift y is at most x form a prefix (b and a are sorted), whose minimum of
  // cost - y grows with the prefix, and the others a window whose minimum of cost + y a monotone queue keeps.
  std::vector<Cost> previous(w), current(w);
  std::vector<std::uint32_t> from(m * w, 0);
  for (std::size_t k = 0; k < w; ++k) {
    long long const x = static_cast<long long>(b[k]) - a[0];
    previous[k] = {0, std::llabs(x)};
  }
  std::deque<std::size_t> window;
  for (std::size_t i = 1; i < m; ++i) {
    alignRow(a, b, i, w, previous, current, &from[i * w], window);
    previous.swap(current);
  }
  std::size_t k = 0;
  for (std::size_t candidate = 1; candidate < w; ++candidate) {
    if (previous[candidate] < previous[k]) k = candidate;
  }
  std::vector<std::size_t> taken(m);
  for (std::size_t i = m; i-- > 0;) {
    taken[i] = i + k;
    if (i > 0) k = from[i * w + k];
  }
  for (std::size_t i = 0; i < m; ++i) emit(i, taken[i]);
  return pairs;
}

}  // namespace zox
