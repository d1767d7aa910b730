// The run store's test driver: stores one synthetic run as its own process, so that the tests can run several at
// once and kill one at any moment.
//
//   store_driver DB SERIES COUNT SEED [--tag TAG] [--pause-after N]
//
// Stores COUNT diagnostics whose fingerprints are made from SEED and their index (so that two drivers with different
// seeds share none) and prints "ID PREVIOUS NEW FIXED" of the stored run. With --pause-after N it prints "paused"
// after the N-th diagnostic and waits, in the middle of the run's transaction, until it is killed. Exit status 0
// when the run is stored, 2 with the message on standard error when the store refuses or fails.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "store/RunStore.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: store_driver DB SERIES COUNT SEED [--tag TAG] [--pause-after N]\n");
    return 64;
  }
  std::string db = argv[1];
  zox::store::RunInfo info;
  info.series = argv[2];
  long count = std::atol(argv[3]);
  long seed = std::atol(argv[4]);
  long pauseAfter = -1;
  for (int i = 5; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    if (option == "--tag") info.tag = argv[i + 1];
    if (option == "--pause-after") pauseAfter = std::atol(argv[i + 1]);
  }
  info.toolVersion = "0.1.0";
  info.sourceRoot = "/project";
  info.language = 1;
  try {
    auto store = zox::store::openRunStore(db);
    auto writer = store->beginRun(info);
    zox::store::Diagnostic d;
    d.ruleId = "M0042";
    d.language = 1;
    d.messageNumber = 42;
    d.subDiagnostics = R"([{"fileName":"src/inc.h","line":3,"column":1,"messageNumber":7,"parameters":["x"]}])";
    for (long i = 0; i < count; ++i) {
      char fingerprint[32];
      std::snprintf(fingerprint, sizeof fingerprint, "%016lx", seed * 100000000L + i);
      d.fingerprint = fingerprint;
      d.path = "src/module" + std::to_string(i / 100) + ".c";
      d.line = static_cast<int>(i % 100) + 1;
      d.column = 5;
      d.level = static_cast<int>(i % 10);
      d.state = static_cast<zox::store::DiagnosticState>(i % 4);
      d.message = "the value of 'counter' may overflow in the expression at index " + std::to_string(i);
      d.parameters = {"counter", std::to_string(i)};
      writer->add(d);
      if (i + 1 == pauseAfter) {
        std::printf("paused\n");
        std::fflush(stdout);
        for (;;) pause();
      }
    }
    zox::store::RunInputCounts counts;
    counts.sources = count / 100 + 1;
    counts.loaded = counts.sources;
    counts.files = counts.sources;
    zox::store::StoredRun run = writer->commit(counts);
    std::printf("%lld %lld %lld %lld\n", static_cast<long long>(run.id), static_cast<long long>(run.previousId),
                static_cast<long long>(run.fresh), static_cast<long long>(run.fixed));
    return 0;
  } catch (zox::store::StoreError const& e) {
    std::fprintf(stderr, "store_driver: %s\n", e.what());
    return 2;
  }
}
