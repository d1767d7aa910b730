// Baseline: an earlier report of zox (its JSON or SARIF form) against which the current diagnostics are compared.
//
// read() checks the whole file with a streaming reader (no document tree) and keeps only the fingerprint of each
// top-level diagnostic (16 bytes a diagnostic). From JSON it reads each record's "fingerprint", "ruleId",
// "fileName", "line", "column", "message" and "severity"; from SARIF the same from each result
// (partialFingerprints["zoxDiagnostic/v1"], the first location, message text, level). Results of a comparison
// report that were already absent there (JSON "absent", SARIF baselineState "absent") are not part of that run and
// are skipped. A file that is not well-formed JSON, is neither form, was written by another tool, or has a record
// without a fingerprint or rule id of zox is refused with a reason: an empty comparison would call every
// diagnostic new.
//
// match() classifies a current diagnostic by its fingerprint. The fingerprint already holds the occurrence of equal
// diagnostics in a file, so each baseline record matches at most one current diagnostic: two equal diagnostics now
// against one before give one unchanged and one new. The records never matched are the absent (fixed) ones;
// unmatched() reads the file a second time to take their fields, so only they are held in full.
#ifndef VELK_TOOLS_ZOX_BASELINE_H
#define VELK_TOOLS_ZOX_BASELINE_H

#include <string>
#include <cstdint>
#include <utility>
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

  // The records never matched, ordered by path, line, column and rule id. When the file cannot be read again (it
  // changed since read()), the result is empty and error says so.
  std::vector<BaselineRecord> const& unmatched(std::string& error);

  std::size_t size() const { return m_entries.size(); }

 private:
  std::string m_file;
  int m_runLanguage = 0;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> m_entries;  // (fingerprint, record index), sorted
  std::vector<char> m_matched;                                      // per record index
  std::vector<BaselineRecord> m_unmatched;
};

// The message number and language of a rule id "M<number>[-L<language>]"; false when it is not one.
bool parseRuleId(std::string const& id, int runLanguage, int& language, int& number);

}  // namespace zox

#endif
