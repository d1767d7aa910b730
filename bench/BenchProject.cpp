#include "BenchProject.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

#include "BenchSupport.h"
#include "location/U_Location.h"
#include "location/U_LocationData.h"
#include "message/M_Diagnostic.h"
#include "message/M_IOFormat.h"
#include "message/M_OutputRavedi.h"
#include "message/M_ParamType.h"
#include "message/M_SuppressionRecord.h"
#include "text/QL_String.h"
#include "util/U_Filename.h"
#include "util/U_Identifier.h"

namespace velkbench {

namespace {

// Part of the folder name: a change of the generated mix must not reuse projects made by an older generator.
constexpr int kGeneratorVersion = 2;

// Every shape, one row each (fields in the order of ProjectShape). Constant-initialized: the benchmark programs
// read it while registering their benchmarks during static initialization.
ProjectShape const kShapes[] = {
    // name     per file  hdr macro headers per-src depth sites macro-depth nest
    {"mixed", 100, 2, 1, 0, 3, 2, 40, 2, {1, 3}},
    {"small", 10, 2, 1, 0, 3, 2, 40, 2, {1, 3}},        // many small files: 10k sources of 10 at 100k
    {"large", 20000, 2, 1, 0, 3, 2, 40, 2, {1, 3}},     // few large files: 50 sources of 20k at 1M
    {"headers", 100, 5, 1, 20, 20, 2, 100, 2, {1, 3}},  // half in 20 headers that every source includes
    {"deep", 100, 2, 3, 0, 3, 8, 40, 8, {3, 4}},        // include chains of 8 headers, expansions up to 8 deep
};

char const* const kTypes[] = {"int",          "unsigned int", "long",          "unsigned long", "char *",
                              "const char *", "double",       "float",         "size_t",        "struct node *",
                              "void *",       "short",        "unsigned char", "bool",          "int64_t"};

// A diagnostic of a header that every translation unit including the header may report: same position, message
// and parameters, so the reports fold into one group.
struct HeaderSite {
  int level;  // the header's place in the include chain: 0 is included by the source
  int line;
  int column;
  int message;
  std::vector<U_String> texts;
};

class Generator {
 public:
  Generator(std::string const& root, ProjectShape const& shape, std::size_t files)
      : m_root(root),
        m_shape(shape),
        m_headers(shape.headers ? shape.headers : std::max<std::size_t>(4, files / 20)),
        m_random(files * 31 + 7) {
    for (std::string const& w : makeIdentifiers(4000, 3)) m_words.emplace_back(w);
    for (std::string const& w : makeIdentifiers(200, 5)) m_macros.push_back(U_getIdentifier(w.c_str()));
    for (std::size_t k = 0; k < m_headers; ++k) {
      std::vector<HeaderSite> sites;
      for (std::uint32_t s = 0; s < shape.sitesPerHeader; ++s) {
        int const level = shape.includeDepth - 1 - int(m_random.below(std::uint32_t(shape.includeDepth)));
        HeaderSite site{level, int(5 + s * 4), int(1 + m_random.below(40)), messageNumber(), {}};
        site.texts = texts(paramCount());
        sites.push_back(std::move(site));
      }
      m_sites.push_back(std::move(sites));
    }
  }

  std::string sourcePath(std::size_t i) const {
    return m_root + "/src/d" + std::to_string(i / 100) + "/file" + std::to_string(i) + ".c";
  }
  // The shared header k at the given level of its include chain.
  std::string headerPath(int level, std::size_t k) const {
    std::string const n = std::to_string(k);
    if (level == 0) return m_root + "/include/outer" + n + ".h";
    if (level == 1) return m_root + "/include/inner/inner" + n + ".h";
    return m_root + "/include/inner/level" + std::to_string(level) + "/h" + n + ".h";
  }

  // Writes the empty source file i and its error file; returns the error file's name.
  std::string writeSource(std::size_t i, std::string const& outputDirectory) {
    std::string source = sourcePath(i);
    makeDirectories(source.substr(0, source.rfind('/')));
    std::ofstream(source).close();
    QL_String errorFile = M_formErrFilename(QL_String::createSystem(U_String(outputDirectory)),
                                            QL_String::createSystem(U_String(source)));
    // Thousands of files made afresh for each run: no need to wait for the disk after each.
    U_BPtr<M_OutputRavedi> out = M_OutputRavedi::create(errorFile, false);
    if (!out.isSet()) throw std::runtime_error("cannot write " + errorFile.getUTF8());

    U_Filename const file{U_String(source), U_String(source)};
    U_BPtr<U_LocationData> const data = U_getLocationData(file);
    // The headers this source includes, each at its own line: the location data of every level of each chain.
    std::vector<std::size_t> included;
    std::vector<std::vector<U_BPtr<U_LocationData>>> chains;
    for (std::size_t h = 0; h < m_shape.headersPerSource; ++h) {
      std::size_t k = (i * 7 + h * 13) % m_headers;
      included.push_back(k);
      chains.push_back(includeChain(U_Location(data, int(h + 1), 1), k));
    }

    int line = 10;
    U_Location previous;
    for (std::size_t j = 0; j < m_shape.diagnosticsPerFile; ++j) {
      U_BPtr<M_Diagnostic> d;
      std::uint32_t kind = m_random.below(10);
      if (kind < m_shape.headerTenths) {
        std::size_t h = m_random.below(std::uint32_t(m_shape.headersPerSource));
        HeaderSite const& site = m_sites[included[h]][m_random.below(m_shape.sitesPerHeader)];
        U_Location const loc(chains[h][std::size_t(site.level)], site.line, site.column);
        d = new M_Diagnostic(site.message, loc);
        for (U_String const& t : site.texts) d->addParameter(t);
      } else {
        line += 1 + int(m_random.below(6));
        int column = int(1 + m_random.below(60));
        U_Location loc;
        if (kind < m_shape.headerTenths + m_shape.macroTenths) {
          loc = macroLocation(file, data, line, column);
        } else if (previous.hasData() && m_random.chance(1, 20)) {
          loc = previous;  // a second message at the same position
        } else {
          loc = U_Location(data, line, column);
        }
        previous = loc;
        d = new M_Diagnostic(messageNumber(), loc);
        for (U_String const& t : texts(paramCount())) d->addParameter(t);
        if (m_random.chance(1, 20)) {
          std::vector<U_String> list = texts(3);
          d->addParameter(M_createParamType(list));
        }
        if (m_random.chance(1, 50)) {
          M_DiagnosticMsgList steps;
          for (int s = 0; s < 2; ++s) {
            U_BPtr<M_Diagnostic> step(new M_Diagnostic(1601 + s, U_Location(data, line - 1 - s, column)));
            step->addParameter(m_words[m_random.skewed(4000)]);
            steps.push_back(step);
          }
          d->addParameter(steps);
        }
        d->pragmaHidden = m_random.chance(3, 100);
        d->hardError = m_random.chance(1, 100);
      }
      out->writeDiagnostic(*d);
    }

    // A comment-suppression region, a single-line region and, in every fifth file, a baseline entry.
    M_SuppressionRecord::MessageList ranges;
    ranges.emplace_back(U_String(std::to_string(messageNumber())), U_String());
    ranges.emplace_back(U_String("3000"), U_String("3099"));
    out->writeSuppression(M_SuppressionRecord(1, U_Location(data, 20, 3), U_String("velk-suppress"), U_String(),
                                              ranges, U_Location(data, 20, 1), U_Location(data, 40, 0)));
    out->writeSuppression(M_SuppressionRecord(1, U_Location(data, 60, 3), U_String("velk-suppress"), U_String(),
                                              ranges, U_Location(data, 61, 1), U_Location()));
    M_SuppressionRecord::MessageList one;
    one.emplace_back(U_String(std::to_string(messageNumber())), U_String());
    out->writeSuppression(M_SuppressionRecord(i % 5 == 0 ? 2 : 1, U_Location(data, 80, 1), U_String("baseline"),
                                              U_String(), one, U_Location(data, 80, 1), U_Location()));
    out->close();
    return errorFile.getUTF8();
  }

 private:
  // Message numbers: a few hundred in use, some far more often than others.
  int messageNumber() { return int(1000 + 7 * m_random.skewed(400)); }
  // One to five, about three on average.
  int paramCount() {
    static int const counts[] = {1, 1, 2, 2, 3, 3, 3, 4, 4, 5};
    return counts[m_random.below(10)];
  }
  // The location data of each header in the include chain of the shared header k, included at includeLine.
  std::vector<U_BPtr<U_LocationData>> includeChain(U_Location const& includeLine, std::size_t k) const {
    std::vector<U_BPtr<U_LocationData>> chain;
    U_Location at = includeLine;
    for (int level = 0; level < m_shape.includeDepth; ++level) {
      U_Filename const header{U_String(headerPath(level, k)), U_String(headerPath(level, k))};
      chain.push_back(U_getLocationDataWithInclLoc(at, header));
      at = U_Location(chain.back(), 1, 1);
    }
    return chain;
  }

  // A position inside nested macro expansions written at this line: one expansion, nesting deeper by chance.
  U_Location macroLocation(U_Filename const& file, U_BPtr<U_LocationData> const& data, int line, int column) {
    std::vector<U_MacroHistoryNode> nodes;
    nodes.emplace_back(U_Location(data, line, column), m_macros[m_random.skewed(200)]);
    for (int k = 1; k < m_shape.macroDepth && m_random.chance(m_shape.nestChance[0], m_shape.nestChance[1]); ++k) {
      nodes.emplace_back(U_Location(data, line, column + 4 * k), m_macros[m_random.below(200)]);
    }
    return U_Location(file, line, column, U_MacroHistory(nodes.begin(), nodes.end()));
  }

  std::vector<U_String> texts(int count) {
    std::vector<U_String> out;
    for (int p = 0; p < count; ++p) {
      std::uint32_t pick = m_random.below(10);
      if (pick < 6) {
        out.push_back(m_words[m_random.skewed(4000)]);
      } else if (pick < 9) {
        out.emplace_back(kTypes[m_random.skewed(15)]);
      } else {
        out.emplace_back(std::to_string(m_random.below(1000)));
      }
    }
    return out;
  }

  std::string m_root;
  ProjectShape const& m_shape;
  std::size_t m_headers;
  Random m_random;
  std::vector<U_String> m_words;
  std::vector<U_Identifier> m_macros;
  std::vector<std::vector<HeaderSite>> m_sites;
};

BenchProject generate(std::size_t diagnostics, ProjectShape const& shape) {
  std::size_t files = (diagnostics + shape.diagnosticsPerFile - 1) / shape.diagnosticsPerFile;
  if (files == 0) files = 1;
  BenchProject p;
  p.root = dataDirectory() + "/project-" + shape.name + "-v" + std::to_string(kGeneratorVersion) + "-" +
           std::to_string(files);
  p.outputDirectory = p.root + "/out";
  p.diagnostics = files * shape.diagnosticsPerFile;
  std::string const stamp = p.root + "/done";
  bool const ready = fileExists(stamp);
  makeDirectories(p.outputDirectory);
  Generator generator(p.root, shape, files);
  for (std::size_t i = 0; i < files; ++i) {
    p.sources.push_back(generator.sourcePath(i));
    if (ready) {
      p.errorFiles.push_back(M_formErrFilename(QL_String::createSystem(U_String(p.outputDirectory)),
                                               QL_String::createSystem(U_String(p.sources.back())))
                                 .getUTF8());
    } else {
      p.errorFiles.push_back(generator.writeSource(i, p.outputDirectory));
    }
    p.bytes += fileSize(p.errorFiles.back());
  }
  if (!ready) std::ofstream(stamp) << p.diagnostics << " diagnostics, " << p.bytes << " bytes\n";
  return p;
}

}  // namespace

std::vector<ProjectShape> const& projectShapes() {
  static std::vector<ProjectShape> const shapes(std::begin(kShapes), std::end(kShapes));
  return shapes;
}

BenchProject const& benchProject(std::size_t diagnostics, ProjectShape const& shape) {
  static std::map<std::pair<std::string, std::size_t>, std::unique_ptr<BenchProject>> projects;
  std::unique_ptr<BenchProject>& p = projects[{shape.name, diagnostics}];
  if (!p) p.reset(new BenchProject(generate(diagnostics, shape)));
  return *p;
}

std::vector<benchmark::internal::Benchmark*> registerForShapes(std::string const& name, ShapeBenchmark fn) {
  std::vector<benchmark::internal::Benchmark*> registered;
  for (ProjectShape const& shape : projectShapes()) {
    registered.push_back(benchmark::RegisterBenchmark((name + "/" + shape.name).c_str(), fn, shape)
                             ->Arg(100000)
                             ->Arg(1000000)
                             ->Unit(benchmark::kMillisecond));
  }
  return registered;
}

}  // namespace velkbench
