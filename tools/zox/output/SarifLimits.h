// SarifLimits: keeping a SARIF log within what GitHub code scanning accepts in one upload: at most kMaxResultsPerRun
// results in a run and at most kMaxGzippedBytes bytes once gzipped. A run that would hold more keeps its most severe
// results (ResultBudget), and a log that would be larger keeps the most severe results of all its runs that fit
// (fitGzipped); the writer says on standard error and in the log what it left out.
//
// Severity order (rank): an active result before a suppressed or hidden one, a higher message level before a lower
// one; among equals the earlier in report order is kept.
#ifndef VELK_TOOLS_ZOX_OUTPUT_SARIFLIMITS_H
#define VELK_TOOLS_ZOX_OUTPUT_SARIFLIMITS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zox {

std::size_t const kMaxResultsPerRun = 25000;
std::size_t const kMaxGzippedBytes = std::size_t(10) << 20;

// The rank of a result: greater is more severe (see above).
std::int64_t severityRank(bool active, int level);

// A result as written (its JSON text), with its rank and its place in report order.
struct BudgetedResult {
  std::string json;
  std::int64_t rank = 0;
  std::size_t order = 0;
};

// The results of one run, of which at most a given number are kept: the most severe. Memory stays within about
// twice that many results, whatever the number added.
class ResultBudget {
 public:
  explicit ResultBudget(std::size_t maxResults = kMaxResultsPerRun) : m_max(maxResults) {}

  void add(std::string json, std::int64_t rank);

  // The results kept (at most the maximum), in report order.
  std::vector<BudgetedResult> take();

  std::size_t added() const { return m_added; }

 private:
  // Leaves the m_max most severe results in m_results.
  void trim();

  std::size_t m_max;
  std::size_t m_added = 0;
  std::vector<BudgetedResult> m_results;
};

// The size of bytes once gzipped (zlib's default level, as `gzip` gives it).
std::size_t gzippedSize(std::string const& bytes);

// The largest number of results n (of total, taken most severe first) for which the log that build(n) makes is at
// most limit bytes gzipped, and that log in out. build(total) is tried first; when it is too large, fewer are tried
// by bisection (about log2(total) builds). n may be 0 when even the log without results is too large.
std::size_t fitGzipped(std::size_t total, std::size_t limit, std::function<std::string(std::size_t)> const& build,
                       std::string& out);

}  // namespace zox

#endif
