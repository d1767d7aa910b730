// Baseline: an earlier report of zox (its JSON or SARIF form) against which the current diagnostics are compared.
//
// read() takes the top-level diagnostics of the file with a streaming reader (no document tree; the memory held is
// the kept fields of its records): from JSON their "fingerprint", "ruleId", "fileName", "line", "column", "message"
// and "severity"; from SARIF the same from each result (partialFingerprints["zoxDiagnostic/v1"], the first
// location, message text, level). Results of a comparison report that were already absent there (JSON "absent",
// SARIF baselineState "absent") are not part of that run and are skipped. A file that is not well-formed JSON, is
// neither form, was written by another tool, or has a record without a fingerprint is refused with a reason: an
// empty comparison would call every diagnostic new.
//
// match() classifies a current diagnostic by its fingerprint. The fingerprint already holds the occurrence of equal
// diagnostics in a file, so each baseline record matches at most one current diagnostic: two equal diagnostics now
// against one before give one unchanged and one new. The records never matched are the absent (fixed) ones.
#ifndef VELK_TOOLS_ZOX_BASELINE_H
#define VELK_TOOLS_ZOX_BASELINE_H

#include <string>
#include <unordered_map>
#include <vector>

namespace zox {

// A diagnostic of the baseline report, as it was shown there.
struct BaselineRecord {
  std::string fingerprint;
  std::string ruleId;
  std::string path;  // relative to the source root of that run when below it, else absolute
  int line = 0;
  int column = 0;
  int language = 0;       // from the rule id ("-L<language>"), else the run's language
  int messageNumber = 0;  // from the rule id
  std::string message;
  std::string severity;
};

class Baseline {
 public:
  // Reads file; runLanguage is the language of rule ids without a "-L" part. Returns false with a reason in error.
  bool read(std::string const& file, int runLanguage, std::string& error);

  // True when a not yet matched record has this fingerprint; that record is then matched.
  bool match(std::string const& fingerprint);

  // The records never matched, ordered by path, line, column and rule id.
  std::vector<BaselineRecord const*> unmatched() const;

  std::size_t size() const { return m_records.size(); }

 private:
  std::vector<BaselineRecord> m_records;
  std::vector<char> m_matched;
  std::unordered_map<std::string, std::vector<std::size_t>> m_byFingerprint;  // unmatched indices, last first
};

// The message number and language of a rule id "M<number>[-L<language>]"; false when it is not one.
bool parseRuleId(std::string const& id, int runLanguage, int& language, int& number);

}  // namespace zox

#endif
