// Helpers shared by the fuzz targets.
#ifndef VELK_FUZZ_FUZZSUPPORT_H
#define VELK_FUZZ_FUZZSUPPORT_H

#include <ostream>
#include <streambuf>

namespace velkfuzz {

// A stream buffer that accepts and drops everything.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Sends everything written to `stream` to nowhere for the rest of the process: the code under test reports bad
// input on the standard streams, which would drown the fuzzer's own output.
inline void silence(std::ostream& stream) {
  static NullBuffer sink;
  stream.rdbuf(&sink);
}

}  // namespace velkfuzz

#endif
