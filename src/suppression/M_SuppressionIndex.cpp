// The region rules and the interval index of suppression entries; see M_SuppressionIndex.h.
#include "suppression/M_SuppressionIndex.h"

#include <algorithm>
#include <limits>

namespace {

// A region with its end adjusted: an end column of 0 on a later line means "up to the end of the line before".
struct Region {
  // All four fields are 64-bit, so adjusting or comparing values near the int limits cannot
  // overflow.
  std::int64_t sl;
  std::int64_t sc;
  std::int64_t el;
  std::int64_t ec;
  // Set when an end column of 0 on a later line was moved back one line: that line then counts to
  // its last column.
  bool unlimited;
};

Region normalise(M_SuppressionRange const& range) {
  Region r{range.first.first, range.first.second, range.second.first, range.second.second, false};
  if (r.el != r.sl && r.ec == 0) {
    r.el -= 1;
    r.unlimited = true;
  }
  return r;
}

bool commentMatch(Region const& r, std::int64_t line, std::int64_t column) {
  if (line < r.sl || line > r.el) return false;
  if (line != r.el) return true;
  return column <= r.ec || r.unlimited || (r.sl == r.el && column >= r.sc);
}

bool baselineMatch(Region const& r, std::int64_t line, std::int64_t column) {
  // Only the start position is compared; the adjusted end line just has to be on or after it.
  return line == r.sl && column == r.sc && line <= r.el;
}

// No int column reaches this value, so a merged last line without a single-line region matches by
// end column only.
std::int64_t const kNoStartColumn = std::numeric_limits<std::int64_t>::max();

}  // namespace

bool M_matchesCommentRule(M_SuppressionRange const& range, int line, int column) {
  return commentMatch(normalise(range), line, column);
}

bool M_matchesBaselineRule(M_SuppressionRange const& range, int line, int column) {
  return baselineMatch(normalise(range), line, column);
}

M_SuppressionIndex::M_SuppressionIndex(Rule rule) : m_rule(rule), m_dirty(false), m_leaves(0) {}

// Only marks the index stale; the next matches() rebuilds the search structure.
void M_SuppressionIndex::add(int from, int to, M_SuppressionRange const& range) {
  m_entries.push_back(Entry{from, to, range});
  m_dirty = true;
}

void M_SuppressionIndex::clear() {
  m_entries.clear();
  m_dirty = true;
}

// Steps run in order: placeEntries needs m_bounds and m_leaves, and each node is finished before
// the next node's offsets are taken.
void M_SuppressionIndex::build() const {
  m_dirty = false;
  clearSearchStructure();
  collectBounds();
  // Fewer than two bounds means no entry has from <= to; m_leaves stays 0, so matches() answers
  // false.
  if (m_bounds.size() < 2) return;
  std::size_t const intervals = m_bounds.size() - 1;
  m_leaves = 1;
  while (m_leaves < intervals) m_leaves *= 2;
  std::vector<std::pair<std::size_t, std::size_t>> const placed = placeEntries();

  // Node 1 is the root, node n has children 2n and 2n + 1, and leaf i is node m_leaves + i; node 0
  // stays empty. The extra offset closes the last node's slice.
  std::size_t const nodes = 2 * m_leaves;
  m_spanOffset.assign(nodes + 1, 0);
  m_lastOffset.assign(nodes + 1, 0);
  m_pointOffset.assign(nodes + 1, 0);
  std::size_t p = 0;
  for (std::size_t node = 0; node < nodes; ++node) {
    m_spanOffset[node] = m_spans.size();
    m_lastOffset[node] = m_lastLines.size();
    m_pointOffset[node] = m_points.size();
    // placed is sorted by node, so p only moves forward and each region lands in every node that
    // holds its entry.
    for (; p < placed.size() && placed[p].first == node; ++p) addRegion(m_entries[placed[p].second].range);
    finishNode(node);
  }
  m_spanOffset[nodes] = m_spans.size();
  m_lastOffset[nodes] = m_lastLines.size();
  m_pointOffset[nodes] = m_points.size();
}

void M_SuppressionIndex::clearSearchStructure() const {
  m_bounds.clear();
  m_spanOffset.clear();
  m_lastOffset.clear();
  m_pointOffset.clear();
  m_spans.clear();
  m_lastLines.clear();
  m_points.clear();
  m_leaves = 0;
}

void M_SuppressionIndex::collectBounds() const {
  for (Entry const& e : m_entries) {
    if (e.from > e.to) continue;
    m_bounds.push_back(e.from);
    // Adding 1 in 64 bits means to == INT_MAX cannot overflow; this bound is the first message
    // past the range.
    m_bounds.push_back(static_cast<std::int64_t>(e.to) + 1);
  }
  std::sort(m_bounds.begin(), m_bounds.end());
  m_bounds.erase(std::unique(m_bounds.begin(), m_bounds.end()), m_bounds.end());
}

std::vector<std::pair<std::size_t, std::size_t>> M_SuppressionIndex::placeEntries() const {
  std::vector<std::pair<std::size_t, std::size_t>> placed;
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    Entry const& e = m_entries[i];
    if (e.from > e.to) continue;
    std::size_t lo = std::lower_bound(m_bounds.begin(), m_bounds.end(), std::int64_t(e.from)) - m_bounds.begin();
    std::size_t hi = std::lower_bound(m_bounds.begin(), m_bounds.end(), std::int64_t(e.to) + 1) - m_bounds.begin();
    // With four leaves, entry 3..5 covers leaves [0, 2) and lands in node 2, while 5..9 covers [1,
    // 3) and lands in nodes 5 and 6.
    for (std::size_t l = lo + m_leaves, r = hi + m_leaves; l < r; l >>= 1, r >>= 1) {
      if (l & 1) placed.emplace_back(l++, i);
      if (r & 1) placed.emplace_back(--r, i);
    }
  }
  std::sort(placed.begin(), placed.end());
  return placed;
}

void M_SuppressionIndex::addRegion(M_SuppressionRange const& range) const {
  Region const r = normalise(range);
  if (m_rule == BaselineRule) {
    if (r.sl <= r.el) m_points.emplace_back(int(r.sl), int(r.sc));
    return;
  }
  // Whole lines go to a span; the end line, unless it is unlimited, becomes a last-line record,
  // and its start column applies only to a one-line region.
  std::int64_t const fullEnd = r.unlimited ? r.el : r.el - 1;
  if (fullEnd >= r.sl) m_spans.push_back(Span{r.sl, fullEnd});
  if (!r.unlimited && r.sl <= r.el) m_lastLines.push_back(LastLine{r.el, r.ec, r.sl == r.el ? r.sc : kNoStartColumn});
}

void M_SuppressionIndex::finishNode(std::size_t node) const {
  // Spans: sorted by start line, maxEnd turned into the running maximum.
  auto spanBegin = m_spans.begin() + m_spanOffset[node];
  // Only this node's slice, at the tail of the vector, is sorted. The running maximum lets a query
  // test a single span.
  std::sort(spanBegin, m_spans.end(), [](Span const& a, Span const& b) { return a.startLine < b.startLine; });
  for (auto it = spanBegin; it != m_spans.end(); ++it) {
    if (it != spanBegin) it->maxEnd = std::max(it->maxEnd, (it - 1)->maxEnd);
  }
  // Last lines: sorted by line, one merged record per line.
  auto lastBegin = m_lastLines.begin() + m_lastOffset[node];
  std::sort(lastBegin, m_lastLines.end(), [](LastLine const& a, LastLine const& b) { return a.line < b.line; });
  auto out = lastBegin;
  for (auto it = lastBegin; it != m_lastLines.end(); ++it) {
    // Merged records keep the union: the widest end column and the smallest start column.
    if (out != lastBegin && (out - 1)->line == it->line) {
      (out - 1)->maxEndColumn = std::max((out - 1)->maxEndColumn, it->maxEndColumn);
      (out - 1)->minStartColumn = std::min((out - 1)->minStartColumn, it->minStartColumn);
    } else {
      *out++ = *it;
    }
  }
  m_lastLines.erase(out, m_lastLines.end());
  // Points: sorted, without duplicates.
  auto pointBegin = m_points.begin() + m_pointOffset[node];
  std::sort(pointBegin, m_points.end());
  m_points.erase(std::unique(pointBegin, m_points.end()), m_points.end());
}

bool M_SuppressionIndex::nodeMatches(std::size_t node, std::int64_t line, std::int64_t column) const {
  if (m_rule == BaselineRule) {
    auto b = m_points.begin() + m_pointOffset[node], e = m_points.begin() + m_pointOffset[node + 1];
    return b != e && std::binary_search(b, e, std::make_pair(int(line), int(column)));
  }
  auto sb = m_spans.begin() + m_spanOffset[node], se = m_spans.begin() + m_spanOffset[node + 1];
  if (sb != se) {
    // The last span that starts at or before the line carries the largest end of every such span.
    auto it = std::upper_bound(sb, se, line, [](std::int64_t l, Span const& s) { return l < s.startLine; });
    if (it != sb && (it - 1)->maxEnd >= line) return true;
  }
  auto lb = m_lastLines.begin() + m_lastOffset[node], le = m_lastLines.begin() + m_lastOffset[node + 1];
  if (lb != le) {
    auto it = std::lower_bound(lb, le, line, [](LastLine const& s, std::int64_t l) { return s.line < l; });
    if (it != le && it->line == line && (column <= it->maxEndColumn || column >= it->minStartColumn)) return true;
  }
  return false;
}

bool M_SuppressionIndex::matches(int message, int line, int column) const {
  if (m_dirty) build();
  if (m_leaves == 0) return false;
  auto it = std::upper_bound(m_bounds.begin(), m_bounds.end(), std::int64_t(message));
  // A message before the first bound, or at or after the last one (one past the greatest to), is
  // covered by no range.
  if (it == m_bounds.begin() || it == m_bounds.end()) return false;
  std::size_t leaf = std::size_t(it - m_bounds.begin()) - 1;
  // From leaf to root: each entry that covers the message's interval sits in exactly one node on
  // this path. Node 0 ends the loop.
  for (std::size_t node = leaf + m_leaves; node >= 1; node >>= 1) {
    if (nodeMatches(node, line, column)) return true;
  }
  return false;
}
