// Helpers shared by the benchmark programs: a deterministic random source, realistic identifier-like words,
// resident-memory and heap readings of the running process, and the folder where generated inputs are kept.
//
// Everything here is deterministic for a given seed, so two runs of a benchmark work on identical inputs.
#ifndef VELK_BENCH_BENCHSUPPORT_H
#define VELK_BENCH_BENCHSUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velkbench {

// SplitMix64: small, fast and good enough to shape test data.
class Random {
 public:
  explicit Random(std::uint64_t seed) : m_state(seed) {}
  std::uint64_t next();
  // Uniform in [0, bound); bound must be positive.
  std::uint32_t below(std::uint32_t bound) { return std::uint32_t(next() % bound); }
  // True with probability numerator / denominator.
  bool chance(std::uint32_t numerator, std::uint32_t denominator) { return below(denominator) < numerator; }
  // Skewed towards small values: about half the draws fall in the first eighth of [0, bound).
  std::uint32_t skewed(std::uint32_t bound);

 private:
  std::uint64_t m_state;
};

// count distinct identifier-like words (C names: a verb or prefix, a noun, sometimes a suffix, and a number that
// keeps them distinct), 4 to about 30 characters long. Different salts give disjoint word sets.
std::vector<std::string> makeIdentifiers(std::size_t count, std::uint64_t salt);

// Resident set size of this process in bytes (from /proc/self/statm); 0 when unknown.
std::size_t residentBytes();
// Bytes of heap currently handed out by malloc (mallinfo2); 0 when unknown.
std::size_t heapInUseBytes();
// Returns freed heap memory to the system so that a following residentBytes() reading starts from a clean base.
void trimHeap();

// The folder for generated benchmark inputs: $VELK_BENCH_DATA when set, else a folder in the system's temporary
// directory. Created when missing.
std::string dataDirectory();
// Creates the folder path (and its parents); throws std::runtime_error on failure.
void makeDirectories(std::string const& path);
bool fileExists(std::string const& path);
// Size of the file in bytes; 0 when it cannot be read.
std::size_t fileSize(std::string const& path);

}  // namespace velkbench

#endif
