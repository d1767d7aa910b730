// Fuzz target for the error-file reader and everything that walks what it loaded: every input is written to a
// scratch file and opened with M_InputRavedi::open. Whatever the bytes, opening must return (a handle or null)
// without crashing, hanging, leaking or allocating far beyond the size of the input. Under the sanitizer runtime the
// peak of the heap while a file is read is measured, and an input that needs more than kBytesPerInputByte times its
// size (plus a fixed allowance for one-time set-up such as codec tables) aborts the run.
//
// What was loaded is then converted and printed the ways its users do: each diagnostic as a client record with its
// sub-records (location histories included), its debugging representation with every history chain shown, and the
// readable dump of the whole file. Shared location histories and deep message lists can describe far more than the
// file holds; every walk is bounded per record (M_maxLocationSubMsgs history entries), so the lines printed stay
// within kLinesPerInputByte per input byte, and an input that makes more aborts the run as soon as it does.
//
// Seeds are made by the library's own writer when the fuzzer starts: LLVMFuzzerInitialize writes them into the
// first corpus directory named on the command line (when it exists), so no binary seed files live in the sources.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#ifdef VELK_FUZZ_WITH_DUMP
#include "output/Dump.h"
#endif
#include "api/DiagnosticParamVistor.h"
#include "api/ZOX.h"
#include "message/M_InputRavedi.h"
#include "message/M_OutputRavedi.h"
#include "options/C_CmdArgs.h"
#include "options/C_Options.h"
#include "text/QL_String.h"

// The sanitizer runtime's allocator statistics and hooks; weak, so the target also links without that runtime.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));

namespace {

constexpr size_t kBytesPerInputByte = 32;
constexpr size_t kFixedAllowance = 1u << 20;

// Output budget. Every record takes at least 19 bytes of the file (a diagnostic 20, a suppression record 19) and
// prints at most M_maxLocationSubMsgs + 2 client records and, in the dump, 3 lines per history entry shown plus a
// few of its own: about 55 lines per input byte at worst.
constexpr size_t kLinesPerInputByte = 64;
constexpr size_t kFixedLines = 256;
// Lines may repeat a file name, macro name or instantiation text that the file holds once; such a text is shorter
// than the input, so the bytes printed stay below this many per line and input byte.
constexpr size_t kBytesPerLineAndInputByte = 16;

size_t peakBytes = 0;

void onMalloc(const volatile void*, size_t) {
  size_t now = __sanitizer_get_current_allocated_bytes();
  if (now > peakBytes) peakBytes = now;
}

void onFree(const volatile void*) {}

bool measuring() { return __sanitizer_get_current_allocated_bytes != nullptr && __sanitizer_install_malloc_and_free_hooks != nullptr; }

// Counts what is written and aborts the run as soon as the budget of the current input is exceeded.
class BudgetBuffer : public std::streambuf {
 public:
  void reset(size_t maxLines, size_t maxBytes) {
    m_lines = 0;
    m_bytes = 0;
    m_maxLines = maxLines;
    m_maxBytes = maxBytes;
  }
  void add(char const* text, size_t n) {
    m_bytes += n;
    for (size_t i = 0; i < n; ++i) m_lines += text[i] == '\n';
    if (m_lines > m_maxLines || m_bytes > m_maxBytes) {
      std::fprintf(stderr, "output budget exceeded: %zu lines, %zu bytes\n", m_lines, m_bytes);
      std::abort();
    }
  }

 protected:
  int overflow(int c) override {
    if (c != traits_type::eof()) {
      char const ch = static_cast<char>(c);
      add(&ch, 1);
    }
    return c;
  }
  std::streamsize xsputn(char const* text, std::streamsize n) override {
    add(text, static_cast<size_t>(n));
    return n;
  }

 private:
  size_t m_lines = 0;
  size_t m_bytes = 0;
  size_t m_maxLines = 0;
  size_t m_maxBytes = 0;
};

BudgetBuffer& budget() {
  static BudgetBuffer buffer;
  return buffer;
}

// The option set whose debug keywords show every location-history chain in the representations.
C_CmdArgs& chainOptions() {
  static C_CmdArgs* args = [] {
    C_CmdArgs* made = new C_CmdArgs("duver");
    for (char const* keyword : {"showInclLoc", "showInstLoc", "showCallLoc", "showMacroHistory", "showDiagFlags"}) {
      std::istringstream value(keyword);
      C_getArgDebug(made->getOptions()).handleArgument(value, C_HasSuffix(false));
    }
    return made;
  }();
  return *args;
}

void printRecord(std::ostream& out, VELK::ZOXAPI::ZOXDiagnostic const& r) {
  out << r.fileName << ":" << r.line << ":" << r.column << ": " << r.language << "/" << r.messageNumber << " flags "
      << r.flags;
  for (std::string const& p : r.parameters) out << " [" << p << "]";
  out << "\n";
  for (VELK::ZOXAPI::ZOXDiagnostic const* sub : r.subDiagnostics) printRecord(out, *sub);
}

// Converts and prints what was loaded: client records, representations, and the dump of the file.
void printLoaded(M_InputRavedi const& input, std::string const& path) {
  std::ostream out(&budget());
  M_Suppression suppression;
  for (auto it = input.getDiagBegin(); it != input.getDiagEnd(); ++it) {
    VELK::ZOXAPI::ZOXDiagnostic* record = VELK::ZOXAPI::DiagnosticParamVistor::convertMDiagToZOXDiag(*it, suppression);
    printRecord(out, *record);
    VELK::ZOXAPI::ZOXDeleteDiagnostic(record);
    if (it->isSet()) out << (*it)->getRepresentation(chainOptions().getOptions()) << "\n";
  }
#ifdef VELK_FUZZ_WITH_DUMP
  std::string reason;
  zox::dumpErrorFile(out, path, reason);
#else
  (void)path;
#endif
}

std::string& scratchPath() {
  static std::string path;
  return path;
}

void removeScratch() {
  if (!scratchPath().empty()) std::remove(scratchPath().c_str());
}

// Little-endian pieces for the hand-made seeds of the older record forms.
struct Bytes {
  std::string data;
  Bytes& i32(long long v) {
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>((static_cast<unsigned long long>(v) >> (8 * i)) & 0xff));
    return *this;
  }
  Bytes& byte(unsigned v) {
    data.push_back(static_cast<char>(v));
    return *this;
  }
  Bytes& str(std::string const& s) {
    i32(static_cast<long long>(s.size()));
    data += s;
    return *this;
  }
};

void writeFile(std::string const& path, std::string const& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A writer-made file with every record type, parameter kind and location property.
void writeRichSeed(std::string const& path) {
  U_Filename mainC("/w/main.c", "main.c");
  U_Filename header("/w/h.h", "h.h");
  U_MacroHistory history;
  history.push_front(U_MacroHistoryNode(U_Location(header, 8, 2), U_getIdentifier("INNER")));
  history.push_front(U_MacroHistoryNode(U_Location(mainC, 30, 4), U_getIdentifier("MACRO")));
  U_Location rich = U_Location(U_Location(mainC, 2, 1), header, 12, 7, history)
                        .addHashLine(U_Filename("/w/gen.y", "gen.y"), 400)
                        .instantiateLocation(U_Location(mainC, 50, 1), U_getObjectDisplayName("T<int>"))
                        .addCalledFromLocation(U_Location(mainC, 60, 3));

  M_Diagnostic plain(1001, U_Location(mainC, 5, 9));
  plain.addParameter(M_createParamType(U_String("text")));
  plain.addParameter(M_createParamType(std::vector<U_String>{"a", "b"}));
  plain.pragmaHidden = true;
  U_BPtr<M_Diagnostic> sub(new M_Diagnostic(2, rich));
  sub->addParameter(U_BPtr<M_Diagnostic>(new M_Diagnostic(3, U_Location(header, 1, 1))));
  M_Diagnostic nested(1002, rich);
  nested.addParameter(M_getMsgList(sub));
  nested.hardError = true;
  nested.setUserHidden(true);
  std::vector<std::pair<U_String, U_String>> messages{{"10", ""}, {"20", "30"}};
  M_SuppressionRecord comment(1, U_Location(mainC, 3, 1), "tag", "", messages, U_Location(mainC, 4, 1),
                              U_Location(mainC, 9, 1));
  M_SuppressionRecord baseline(2, U_Location(mainC, 3, 1), "", "", {}, U_Location(mainC, 7, 2), U_Location());

  U_BPtr<M_OutputRavedi> out = M_OutputRavedi::create(QL_String::createUTF8(path));
  out->writeDiagnostic(plain);
  out->writeDiagnostic(nested);
  out->writeSuppression(comment);
  out->writeSessionStart("xy");
  out->writeSuppression(baseline);
  out->writeDiagnostic2(nested, 7);
  out->close();
}

void writeSeeds(std::string const& dir) {
  try {
    writeRichSeed(dir + "/seed-current");
  } catch (...) {
  }
  Bytes old;
  old.i32(0x7900).i32(0);
  old.i32(0).i32(1).i32(-1).i32(0).i32(10).str(std::string("first\0", 6));
  old.i32(1).str(std::string("b.h\0", 4));
  old.i32(2).i32(3).i32(12).i32(0).i32(11).i32(3).str("x");
  old.i32(3).i32(6).i32(-1).i32(0).i32(14).i32(0).i32(1).i32(2).str("y").str(std::string("\0", 1)).i32(0);
  writeFile(dir + "/seed-old", old.data);
  Bytes euc;
  euc.i32(0x9500).i32(0).byte(2);
  euc.i32(0).i32(0).str("/\xc6\xfc.c").str("\xc6\xfc.c").i32(1).i32(1).byte(0);
  euc.i32(5).i32(0).i32(0).i32(1).byte(1).str("\xcb\xdc");
  writeFile(dir + "/seed-euc", euc.data);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The reader reports damaged files on the standard error stream; silence it so the fuzzer's own output stays
  // readable and fast.
  std::cerr.rdbuf(nullptr);
  // The results interface installs the option set that the representations and the dump read.
  static VELK::ZOXAPI::ZOX zox;
  chainOptions();
  if (measuring()) __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
  char const* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/velk_ravedi_fuzz_XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd >= 0) {
    close(fd);
    scratchPath() = name.data();
    std::atexit(removeScratch);
  }
  for (int i = 1; i < *argc; ++i) {
    char const* arg = (*argv)[i];
    struct stat st;
    if (arg[0] != '-' && stat(arg, &st) == 0 && S_ISDIR(st.st_mode)) {
      writeSeeds(arg);
      break;
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (scratchPath().empty()) return 0;
  writeFile(scratchPath(), std::string(reinterpret_cast<char const*>(data), size));
  size_t base = measuring() ? __sanitizer_get_current_allocated_bytes() : 0;
  peakBytes = base;
  U_BPtr<M_InputRavedi> input = M_InputRavedi::open(QL_String::createUTF8(scratchPath()));
  if (measuring() && peakBytes - base > kBytesPerInputByte * size + kFixedAllowance) std::abort();
  if (input.isSet()) {
    // Every diagnostic record takes bytes of its own: more diagnostics than bytes would mean invented records.
    if (static_cast<size_t>(input->getDiagEnd() - input->getDiagBegin()) > size) std::abort();
    size_t const maxLines = kLinesPerInputByte * size + kFixedLines;
    budget().reset(maxLines, maxLines * kBytesPerLineAndInputByte * (size + 16));
    printLoaded(*input, scratchPath());
  }
  return 0;
}
