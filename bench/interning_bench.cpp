// Identifier interning: the process-wide identifier table (U_getIdentifier) against the usual hash-set interning
// (std::unordered_set<std::string>: look the text up, insert it when missing, hand out the stored text).
//
//   InternHit/<variant>/<n>:  n texts that are already interned, looked up in a shuffled order.
//   InternMiss/<variant>/<n>: n new texts interned into a fresh table (its construction and destruction included).
// Items are interned texts; n is the number of distinct texts. The hash set is labelled as the peer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "BenchSupport.h"
#include "util/U_Identifier.h"

namespace {

// Word sets, made once per size; salts keep the sets of different sizes and the two benchmarks apart.
std::vector<std::string> const& words(std::size_t n, std::uint64_t salt) {
  static std::vector<std::pair<std::pair<std::size_t, std::uint64_t>, std::vector<std::string>>> cache;
  for (auto& entry : cache)
    if (entry.first == std::make_pair(n, salt)) return entry.second;
  cache.emplace_back(std::make_pair(n, salt), velkbench::makeIdentifiers(n, salt));
  return cache.back().second;
}

// The texts of `w` in a fixed shuffled order, as C strings.
std::vector<char const*> shuffled(std::vector<std::string> const& w) {
  std::vector<char const*> texts;
  texts.reserve(w.size());
  for (auto const& s : w) texts.push_back(s.c_str());
  velkbench::Random random(42);
  for (std::size_t i = texts.size(); i > 1; --i) std::swap(texts[i - 1], texts[random.below(std::uint32_t(i))]);
  return texts;
}

// The hash-set interning a program would write without the identifier table.
char const* internInSet(std::unordered_set<std::string>& set, char const* text) {
  std::string key(text);
  auto it = set.find(key);
  if (it == set.end()) it = set.insert(std::move(key)).first;
  return it->c_str();
}

void BM_IdentifierTableHit(benchmark::State& state) {
  std::size_t n = std::size_t(state.range(0));
  auto const& w = words(n, 1 + n);
  for (auto const& s : w) U_getIdentifier(s.c_str());
  std::vector<char const*> texts = shuffled(w);
  for (auto _ : state) {
    for (char const* t : texts) benchmark::DoNotOptimize(U_getIdentifier(t).getHandle());
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(n));
}

void BM_UnorderedSetHit(benchmark::State& state) {
  std::size_t n = std::size_t(state.range(0));
  auto const& w = words(n, 1 + n);
  std::unordered_set<std::string> set;
  for (auto const& s : w) internInSet(set, s.c_str());
  state.SetLabel("peer");
  std::vector<char const*> texts = shuffled(w);
  for (auto _ : state) {
    for (char const* t : texts) benchmark::DoNotOptimize(internInSet(set, t));
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(n));
}

void BM_IdentifierTableMiss(benchmark::State& state) {
  std::size_t n = std::size_t(state.range(0));
  std::vector<char const*> texts = shuffled(words(n, 7 + n));
  for (auto _ : state) {
    U_IdentifierTable table;
    for (char const* t : texts) benchmark::DoNotOptimize(table.getIdentifier(t).getHandle());
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(n));
}

void BM_UnorderedSetMiss(benchmark::State& state) {
  std::size_t n = std::size_t(state.range(0));
  std::vector<char const*> texts = shuffled(words(n, 7 + n));
  state.SetLabel("peer");
  for (auto _ : state) {
    std::unordered_set<std::string> set;
    for (char const* t : texts) benchmark::DoNotOptimize(internInSet(set, t));
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(n));
}

}  // namespace

#define VELK_SIZES ->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_IdentifierTableHit)->Name("InternHit/table") VELK_SIZES;
BENCHMARK(BM_UnorderedSetHit)->Name("InternHit/unordered_set") VELK_SIZES;
BENCHMARK(BM_IdentifierTableMiss)->Name("InternMiss/table") VELK_SIZES;
BENCHMARK(BM_UnorderedSetMiss)->Name("InternMiss/unordered_set") VELK_SIZES;

BENCHMARK_MAIN();
