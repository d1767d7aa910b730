// The matching core of the suppression model, on plain numbers: the region type, the two position rules (comment
// regions and baseline positions) and M_SuppressionIndex, which answers "does any (message range, region) entry of
// one file match this message at this position" in logarithmic time.
//
// Contract:
// - A region is ((start line, start column), (end line, end column)). When the end line differs from the start line
//   and the end column is 0, the region ends with the whole line before the end line (the end column is unlimited).
// - Comment rule: a position (ln, col) matches when sl <= ln <= el and either ln != el, or col <= ec, or the end
//   column is unlimited, or the region is a single line (sl == el) and col >= sc (el, ec after the adjustment above).
// - Baseline rule: a position matches when ln == sl, col == sc and ln <= el.
// - A message range (from, to) covers every n with from <= n <= to; a range with from > to covers nothing. The cost
//   of a range does not depend on its width: ranges are matched as intervals, never expanded into numbers.
// - Arithmetic near the int limits is done in 64 bits, so extreme lines, columns and message numbers are safe.
#ifndef VELK_SUPPRESSION_M_SUPPRESSIONINDEX_H
#define VELK_SUPPRESSION_M_SUPPRESSIONINDEX_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// ((start line, start column), (end line, end column)).
typedef std::pair<std::pair<int, int>, std::pair<int, int>> M_SuppressionRange;

// Returns whether (line, column) lies in the comment region `range` (rule above).
bool M_matchesCommentRule(M_SuppressionRange const& range, int line, int column);

// Returns whether (line, column) is the baseline position `range` (rule above).
bool M_matchesBaselineRule(M_SuppressionRange const& range, int line, int column);

// A static index over the (message range, region) entries of one file for one rule. Entries are added in any
// order; the search structure is rebuilt in place on the first query after a change (the rebuild allocates,
// queries never do), so like the rest of the library it is for one thread at a time. A query costs
// O(log K * log N) for K distinct range bounds and N entries, independent of range widths.
//
// Message ranges are coordinate-compressed into elementary intervals and stored in a segment tree: each entry sits
// in O(log K) tree nodes, and a query visits the O(log K) nodes on one root-to-leaf path. Every node keeps, for the
// comment rule, its regions' fully covered line spans sorted by start line with a running maximum of their ends,
// plus per end line the widest partially covered last line; for the baseline rule, its sorted exact positions.
class M_SuppressionIndex {
 public:
  enum Rule { CommentRule, BaselineRule };

  explicit M_SuppressionIndex(Rule rule);

  Rule rule() const { return m_rule; }

  // Adds the entry "messages from..to are suppressed in `range`".
  void add(int from, int to, M_SuppressionRange const& range);

  // Removes every entry.
  void clear();

  // Number of entries added since the last clear (duplicates included).
  std::size_t size() const { return m_entries.size(); }

  // Returns whether some entry covers `message` and its region matches (line, column) under this index's rule.
  bool matches(int message, int line, int column) const;

 private:
  struct Entry {
    int from;
    int to;
    M_SuppressionRange range;
  };
  // A run of whole lines [startLine, maxEnd] as seen by a prefix of the start-sorted spans of one node.
  struct Span {
    std::int64_t startLine;
    std::int64_t maxEnd;
  };
  // The partially covered last line of the node's regions ending on `line`: columns <= maxEndColumn are covered,
  // and so are columns >= minStartColumn (single-line regions only).
  struct LastLine {
    std::int64_t line;
    std::int64_t maxEndColumn;
    std::int64_t minStartColumn;
  };

  // Rebuilds the search structure from m_entries: the elementary intervals of the message ranges, each entry's
  // canonical tree nodes, then node by node the entries' regions in the node's lists.
  void build() const;
  // The steps of build(), in order.
  void clearSearchStructure() const;
  // m_bounds: the sorted distinct bounds of the non-empty message ranges.
  void collectBounds() const;
  // (node, entry index) for every canonical node of every non-empty entry, sorted by node. REQUIRES: m_bounds and
  // m_leaves are set.
  std::vector<std::pair<std::size_t, std::size_t>> placeEntries() const;
  // Adds the region of one entry to the lists of the node being filled (the last one started).
  void addRegion(M_SuppressionRange const& range) const;
  // Sorts and merges the lists of `node` once all its regions are added.
  void finishNode(std::size_t node) const;
  bool nodeMatches(std::size_t node, std::int64_t line, std::int64_t column) const;

  Rule m_rule;
  std::vector<Entry> m_entries;

  // Search structure, derived from m_entries by build().
  mutable bool m_dirty;
  mutable std::vector<std::int64_t> m_bounds;      // sorted distinct starts of the elementary message intervals
  mutable std::size_t m_leaves;                    // power of two >= number of elementary intervals
  mutable std::vector<std::size_t> m_spanOffset;   // per node: [offset[n], offset[n + 1]) in m_spans
  mutable std::vector<std::size_t> m_lastOffset;   // per node, into m_lastLines
  mutable std::vector<std::size_t> m_pointOffset;  // per node, into m_points
  mutable std::vector<Span> m_spans;
  mutable std::vector<LastLine> m_lastLines;
  mutable std::vector<std::pair<int, int>> m_points;
};

#endif  // VELK_SUPPRESSION_M_SUPPRESSIONINDEX_H
