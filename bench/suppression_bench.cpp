// Cost of asking whether a diagnostic is suppressed, as the number of records in its file grows, and of records
// whose message range is very wide. A query should grow logarithmically with the records and not with range width.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "message/M_Diagnostic.h"
#include "suppression/M_SuppressionCollection.h"

namespace {

U_BPtr<M_SuppressionRecord> region(U_Filename const& f, int line, std::string const& from, std::string const& to) {
  return U_BPtr<M_SuppressionRecord>(new M_SuppressionRecord(1, U_Location(f, line, 1), "T", "", {{from, to}},
                                                             U_Location(f, line, 1), U_Location(f, line + 2, 0)));
}

// Suppressed/narrow/<n>: n records in the file, each for a range of two message numbers.
// Suppressed/wide/<n>:   n records, each for a range of about two billion message numbers.
// Items are queries.
void isSuppressed(benchmark::State& state, int width) {
  U_Filename const mainFile("/bench/supp/main.c", "main.c"), header("/bench/supp/h.h", "h.h");
  int const records = static_cast<int>(state.range(0));
  M_SuppressionCollection coll;
  for (int i = 0; i < records; ++i) {
    int const first = 1000 + (i % 64) * 10;
    coll.processSuppressionRecord(region(mainFile, 4 * i, std::to_string(first), std::to_string(first + width)));
  }
  std::vector<U_BPtr<M_Diagnostic>> queries;
  U_Location const include(mainFile, 4 * records + 1, 1);
  for (int i = 0; i < 256; ++i) {
    queries.push_back(U_BPtr<M_Diagnostic>(
        new M_Diagnostic(1000 + (i * 37) % 700, U_Location(mainFile, (i * 7919) % (4 * records + 1), 3))));
    queries.push_back(U_BPtr<M_Diagnostic>(new M_Diagnostic(1000 + i, U_Location(include, header, i, 1))));
  }
  coll.isSuppressed(queries.front());
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(coll.isSuppressed(queries[i]));
    i = (i + 1) % queries.size();
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()));
}

void BM_SuppressedNarrow(benchmark::State& state) { isSuppressed(state, 1); }
void BM_SuppressedWide(benchmark::State& state) { isSuppressed(state, 2000000000 - 2000); }

BENCHMARK(BM_SuppressedNarrow)->Name("Suppressed/narrow")->Arg(16)->Arg(1024)->Arg(65536);
BENCHMARK(BM_SuppressedWide)->Name("Suppressed/wide")->Arg(65536);

}  // namespace

BENCHMARK_MAIN();
