// Keeping a SARIF log within GitHub's limits (see SarifLimits.h).
#include "output/SarifLimits.h"

#include <zlib.h>

#include <algorithm>
#include <utility>

namespace zox {

namespace {

bool moreSevere(BudgetedResult const& a, BudgetedResult const& b) {
  // A higher rank comes first, and on equal ranks the earlier result, so no two results compare
  // equal and the kept set does not depend on the sort.
  return a.rank != b.rank ? a.rank > b.rank : a.order < b.order;
}

}  // namespace

std::int64_t severityRank(bool active, int level) {
  // Offsetting the level by 2^32 keeps the level part positive and below 2^40 for any int, so each
  // active result outranks each inactive one: active level 7 gives 2^40 + 2^32 + 7, while inactive
  // level 9 gives 2^32 + 9.
  return (active ? std::int64_t(1) << 40 : 0) + (static_cast<std::int64_t>(level) + (std::int64_t(1) << 32));
}

void ResultBudget::add(std::string json, std::int64_t rank) {
  m_results.push_back({std::move(json), rank, m_added++});
  // Trimming only once 2 * m_max + 1 results are held keeps memory bounded, at the cost of one
  // nth_element per m_max + 1 additions.
  if (m_results.size() >= 2 * m_max + 1) trim();
}

void ResultBudget::trim() {
  if (m_results.size() <= m_max) return;
  // nth_element puts the m_max most severe results first, in no particular order; take() restores
  // report order.
  std::nth_element(m_results.begin(), m_results.begin() + static_cast<std::ptrdiff_t>(m_max), m_results.end(),
                   moreSevere);
  m_results.resize(m_max);
}

std::vector<BudgetedResult> ResultBudget::take() {
  trim();
  std::vector<BudgetedResult> results = std::move(m_results);
  m_results.clear();
  std::sort(results.begin(), results.end(),
            [](BudgetedResult const& a, BudgetedResult const& b) { return a.order < b.order; });
  return results;
}

std::size_t gzippedSize(std::string const& bytes) {
  z_stream stream{};
  // 15 + 16: a gzip header and trailer around the deflate stream.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return 0;
  unsigned char buffer[65536];
  std::size_t total = 0;
  std::size_t offset = 0;
  int status = Z_OK;
  do {
    // Input is fed in pieces of at most 2^30 bytes because avail_in is a uInt; an empty input
    // still makes one pass, which finishes the stream.
    std::size_t const chunk = std::min<std::size_t>(bytes.size() - offset, 1u << 30);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + offset));
    stream.avail_in = static_cast<uInt>(chunk);
    offset += chunk;
    int const flush = offset == bytes.size() ? Z_FINISH : Z_NO_FLUSH;
    do {
      stream.next_out = buffer;
      stream.avail_out = sizeof buffer;
      status = deflate(&stream, flush);
      total += sizeof buffer - stream.avail_out;
    } while (stream.avail_out == 0);
  } while (offset < bytes.size());
  while (status != Z_STREAM_END && status != Z_STREAM_ERROR) {
    stream.next_out = buffer;
    stream.avail_out = sizeof buffer;
    status = deflate(&stream, Z_FINISH);
    total += sizeof buffer - stream.avail_out;
  }
  deflateEnd(&stream);
  return total;
}

std::size_t fitGzipped(std::size_t total, std::size_t limit, std::function<std::string(std::size_t)> const& build,
                       std::string& out) {
  out = build(total);
  if (gzippedSize(out) <= limit) return total;
  // Bisection over the number of results: low always fits (or is 0), high never does.
  std::size_t low = 0;
  std::size_t high = total;
  std::string fitting = build(0);
  // Example: total 100 of which 60 fit tries the middles 50, 75, 62, 56, 59, 60 and 61, ending
  // with low 60 and high 61.
  while (high - low > 1) {
    std::size_t const middle = low + (high - low) / 2;
    std::string candidate = build(middle);
    if (gzippedSize(candidate) <= limit) {
      low = middle;
      fitting = std::move(candidate);
    } else {
      high = middle;
    }
  }
  out = std::move(fitting);
  return low;
}

}  // namespace zox
