/*
 * Implements the helpers declared in BenchSupport.h. A SplitMix64 step feeds below, chance and
 * skewed, and makeIdentifiers builds words from fixed word lists with its own generator seeded
 * from the salt, so the same count and salt always give the same words. The memory readings come
 * from /proc and glibc's allocator, and the folder and file helpers use POSIX mkdir and stat.
 */
#include "BenchSupport.h"

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace velkbench {

// Each call advances m_state by a fixed step and scrambles the result, so the sequence depends
// only on the seed and the number of draws taken.
std::uint64_t Random::next() {
  std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// Every call uses three draws of the generator. For example, with bound 8 and draws 5, 2 and 6,
// the result is 2.
std::uint32_t Random::skewed(std::uint32_t bound) {
  // The minimum of three uniform draws: density falls off towards the end of the range.
  std::uint32_t a = below(bound), b = below(bound), c = below(bound);
  std::uint32_t m = a < b ? a : b;
  return m < c ? m : c;
}

namespace {
char const* const kPrefixes[] = {"get", "set", "is", "has", "make", "find", "update", "read", "write", "m_",
                                 "p_",  "s_",  "k",  "on",  "to",   "init", "check",  "do",   "try",   "g_"};
char const* const kNouns[] = {"Value",  "Count", "Buffer", "Node",  "Index", "Name",    "Size",   "Table",
                              "State",  "Entry", "Key",    "Item",  "File",  "Handle",  "Offset", "Length",
                              "Parent", "Child", "Config", "Stack", "Queue", "Context", "Result", "Error"};
char const* const kSuffixes[] = {"", "", "", "Ptr", "List", "Map", "_t", "Impl", "Data", "Ref"};
}  // namespace

// The seed depends only on the salt, so repeated calls with the same salt give the same prefixes,
// nouns and suffixes.
std::vector<std::string> makeIdentifiers(std::size_t count, std::uint64_t salt) {
  Random random(salt * 0x2545f4914f6cdd1dull + 1);
  std::vector<std::string> words;
  words.reserve(count);
  // The salt goes into the distinguishing number's letters so that word sets of different salts never meet.
  char saltLetter = char('a' + salt % 26);
  for (std::size_t i = 0; i < count; ++i) {
    std::string w = kPrefixes[random.below(20)];
    w += kNouns[random.below(24)];
    w += kSuffixes[random.below(10)];
    w += saltLetter;
    // Base-36 serial number: distinct words with the shared prefixes real code bases have.
    std::size_t n = i;
    do {
      w += "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36];
      n /= 36;
    } while (n);
    words.push_back(std::move(w));
  }
  return words;
}

// statm gives sizes in pages, and the second field is the resident count, which is scaled by the
// page size. A missing file or a failed parse gives 0.
std::size_t residentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long size = 0, resident = 0;
  int got = std::fscanf(f, "%lu %lu", &size, &resident);
  std::fclose(f);
  if (got != 2) return 0;
  return std::size_t(resident) * std::size_t(sysconf(_SC_PAGESIZE));
}

std::size_t heapInUseBytes() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#else
  return 0;
#endif
}

void trimHeap() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// Calls mkdir for each prefix that ends before a '/' and for the whole path, and accepts folders
// that already exist. Starting at pos 1 skips the empty prefix of an absolute path. For example,
// "/a/b" creates "/a" and then "/a/b".
void makeDirectories(std::string const& path) {
  for (std::size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    std::string part = path.substr(0, pos);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) throw std::runtime_error("cannot create folder " + part);
  }
}

std::string dataDirectory() {
  std::string dir;
  // An empty VELK_BENCH_DATA counts as unset, and an empty TMPDIR falls back to /tmp.
  if (char const* env = std::getenv("VELK_BENCH_DATA")) dir = env;
  if (dir.empty()) {
    char const* tmp = std::getenv("TMPDIR");
    dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/velk-bench-data";
  }
  makeDirectories(dir);
  return dir;
}

bool fileExists(std::string const& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::size_t fileSize(std::string const& path) {
  struct stat st;
  // A missing file and an empty file both give 0.
  return stat(path.c_str(), &st) == 0 ? std::size_t(st.st_size) : 0;
}

}  // namespace velkbench
