// Baseline: an earlier report of zox (its JSON or SARIF form) against which the current diagnostics are compared.
//
// read() checks the whole file with a streaming reader (no document tree) and keeps, of each top-level diagnostic,
// its fingerprint, its group key and its line (about 40 bytes a diagnostic with the index by fingerprint).
// From JSON it reads each record's "fingerprint", "groupKey", "ruleId", "fileName", "line", "column", "message" and
// "severity"; from SARIF the same from each result (partialFingerprints["zoxDiagnostic/v2"] or, in logs of earlier
// versions, ["zoxDiagnostic/v1"]; properties.groupKey; the first location, message text, level). Results of a
// comparison report that were already absent there (JSON "absent", SARIF baselineState "absent") are not part of
// that run and are skipped. A file that is not well-formed JSON, is neither form, was written by another tool, has
// a record without a fingerprint or rule id of zox, or (in the current versions) without a group key, is refused
// with a reason: an empty comparison would call every diagnostic new.
//
// Versions. JSON format version 3 and SARIF's "zoxDiagnostic/v2" carry the fingerprints of Fingerprints.h and the
// group keys: such a baseline is matched by place (below). JSON format version 2 and "zoxDiagnostic/v1" carry the
// legacy fingerprints only (the occurrence among equal diagnostics): such a baseline is matched by them, as the
// versions that wrote it did; each baseline record matches at most one current diagnostic.
//
// Matching by place, per group of equal diagnostics (same path, rule and parameters) of a file:
//   1. the members whose fingerprint holds their line text are paired with the baseline's members of the same line
//      text (those whose fingerprints are that text's occurrences 0, 1, ...), order kept and lines moved least
//      (alignByPlace): with as many on each side, each is paired with its exact fingerprint. These pairs, over all
//      groups of the file, are its anchors: they say where the lines went.
//   2. of the members left, one whose line was read in both runs (its text changed) is paired only with a baseline
//      member whose line went where it is: moved by as many lines as the nearest anchors above and below it, which
//      moved alike (not moved, in a file without anchors). A line edited under an unchanged diagnostic keeps it
//      unchanged; one removed here and an equal one added elsewhere are absent and new; where the lines between
//      the anchors moved apart, the place is not known and an edited line's diagnostic is absent and new.
//   3. members whose line was not read in one of the runs (no source, a line beyond its end) are paired by their
//      lines alone (alignByPlace), as many as the smaller side has.
// The baseline records never paired are the absent ones; unmatched() reads the file a second time to take their
// fields, so only they are held in full.
#ifndef VELK_TOOLS_ZOX_INPUT_BASELINE_H
#define VELK_TOOLS_ZOX_INPUT_BASELINE_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "model/ReportedFile.h"

namespace zox {

// A diagnostic of the baseline report, as it was shown there.
struct BaselineRecord {
  std::string fingerprint;
  std::string groupKey;  // empty in baselines of the legacy versions
  std::string ruleId;
  std::string path;  // relative to the source root of that run when below it, else absolute
  int line = 0;
  int column = 0;
  int language = 0;       // from the rule id ("-L<language>"), else the run's language
  int messageNumber = 0;  // from the rule id
  std::string message;
  std::string severity;
};

// A current top-level diagnostic as matching sees it.
struct CurrentDiagnostic {
  Fingerprint fingerprint;
  int line = 0;
};

class Baseline {
 public:
  // Reads file; runLanguage is the language of rule ids without a "-L" part. Returns false with a reason in error.
  bool read(std::string const& file, int runLanguage, std::string& error);

  // True when the baseline is of a legacy version (matched by Fingerprint::legacy, see above).
  bool legacy() const { return m_legacy; }

  // Pairs the current top-level diagnostics of one file (in report order) with the baseline's records not yet
  // paired (see above); returns, per diagnostic, whether it was paired (unchanged).
  std::vector<char> match(std::vector<CurrentDiagnostic> const& file);

  // The records never matched, ordered by path, line, column and rule id. When the file cannot be read again (it
  // changed since read()), the result is empty and error says so.
  std::vector<BaselineRecord> const& unmatched(std::string& error);

  std::size_t size() const { return m_records.size(); }

 private:
  struct Entry {
    std::uint64_t fingerprint;
    std::uint64_t group;
    std::int32_t line;
    std::uint32_t index;  // in the file's order
  };

  // (baseline line, current line) of the pairs made by line text.
  using Anchors = std::vector<std::pair<int, int>>;
  // The current diagnostics of one group (by index, in report order, which is line order) and the group's records.
  struct Group {
    std::vector<std::size_t> members;
    std::vector<Entry>::const_iterator first, last;
  };
  using Groups = std::map<std::uint64_t, Group>;  // by group key
  static constexpr std::uint32_t kNone = ~std::uint32_t(0);

  // The position of a record of group with this fingerprint not yet paired; kNone when there is none.
  std::uint32_t find(std::uint64_t fingerprint, std::uint64_t group) const;
  // Of positions, those not yet paired.
  std::vector<std::uint32_t> unmatchedOf(std::vector<std::uint32_t> const& positions) const;
  // Pairs the records at positions (in line order) with the current diagnostics at members by alignByPlace; marks
  // both, and adds the pairs to anchors when it is not null.
  void pair(std::vector<std::uint32_t> const& positions, std::vector<std::size_t> const& members,
            std::vector<CurrentDiagnostic> const& file, std::vector<char>& paired, Anchors* anchors);
  // Pairs a record with a member only where the record's line went: moved as the nearest anchors below and above
  // it moved, when they moved alike (not moved in a file without anchors); order kept.
  void pairInPlace(std::vector<std::uint32_t> const& positions, std::vector<std::size_t> const& members,
                   std::vector<CurrentDiagnostic> const& file, Anchors const& anchors, std::vector<char>& paired);
  void matchLegacy(std::vector<CurrentDiagnostic> const& file, std::vector<char>& paired);
  // The groups of the current diagnostics of a file.
  Groups groupsOf(std::vector<CurrentDiagnostic> const& file) const;
  // Step 1 of the pairing (see above): by line text, each pair an anchor.
  void pairByLineText(Groups const& groups, std::vector<CurrentDiagnostic> const& file, std::vector<char>& paired,
                      Anchors& anchors);
  // Steps 2 and 3 of the pairing (see above) for what step 1 left of one group.
  void pairLeft(std::uint64_t groupKey, Group const& group, std::vector<CurrentDiagnostic> const& file,
                Anchors const& anchors, std::vector<char>& paired);

  std::string m_file;
  int m_runLanguage = 0;
  bool m_legacy = false;
  std::vector<Entry> m_records;                                          // by group, line and index
  std::vector<std::pair<std::uint64_t, std::uint32_t>> m_byFingerprint;  // (fingerprint, position), sorted
  std::vector<char> m_matched;                                           // per position
  std::vector<BaselineRecord> m_unmatched;
};

// The message number and language of a rule id "M<number>[-L<language>]"; false when it is not one.
bool parseRuleId(std::string const& id, int runLanguage, int& language, int& number);

// An order-keeping pairing of two sorted lists of lines (before: a group's baseline members, after: its current
// ones) with as many pairs as the shorter list has entries, as (index in before, index in after) in order. Of all
// such pairings it takes one whose line shifts (after - before) change least from one pair to the next (the fewest
// lines inserted and removed between the pairs that explain it; lines inserted or removed above all of them shift
// all alike and cost nothing), then one that moves lines least in total. A group too large for that (the shorter
// list's size times one more than the difference of the sizes beyond kAlignBudget) is paired in order: the first
// entries of the longer list.
std::vector<std::pair<std::size_t, std::size_t>> alignByPlace(std::vector<int> const& before,
                                                              std::vector<int> const& after);
std::size_t const kAlignBudget = std::size_t(1) << 22;

}  // namespace zox

#endif
