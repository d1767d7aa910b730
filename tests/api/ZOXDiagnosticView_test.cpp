/*
 * Checks that visiting a project's diagnostics through views yields, file by file and in order,
 * records equal field by field to the copies getDiagnostics() returns. recordOf rebuilds a record
 * from a view's accessors alone and recurses through visitSubDiagnostics. expectSame compares two
 * such trees. checkEveryFile runs both paths over every file the project lists and returns the
 * union of the top-level flags. The fixture gives each test a fresh ZOX with ZOCPPBIN guarded as
 * unset. Projects come from the shipped example output and from error files written with a
 * fixed-seed generator.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api/ZOX.h"
#include "location/U_Location.h"
#include "message/M_Diagnostic.h"
#include "message/M_IOFormat.h"
#include "message/M_OutputRavedi.h"
#include "message/M_ParamType.h"
#include "message/M_SuppressionRecord.h"
#include "support/TestSupport.h"
#include "text/QL_String.h"
#include "util/U_EntityDisplayName.h"
#include "util/U_Filename.h"
#include "util/U_Identifier.h"

using namespace VELK::ZOXAPI;

namespace {

// Owns the records a query returned.
struct Records {
  std::vector<ZOXDiagnostic*> v;
  // Frees every record the query filled, even when an assertion leaves the test early.
  ~Records() { ZOXDeleteDiagnostics(v); }
};

// A record made from a view through its accessors alone, sub-records visited depth first.
std::unique_ptr<ZOXDiagnostic, void (*)(ZOXDiagnostic*)> recordOf(ZOXDiagnosticView const& view) {
  // The record is allocated here with new, so ZOXDeleteDiagnostic is passed as the deleter.
  std::unique_ptr<ZOXDiagnostic, void (*)(ZOXDiagnostic*)> r(new ZOXDiagnostic(), ZOXDeleteDiagnostic);
  r->language = view.language();
  r->messageNumber = view.messageNumber();
  r->fileName = std::string(view.fileName());
  r->line = view.line();
  r->column = view.column();
  r->flags = view.flags();
  // Each parameter is copied into a std::string, so the rebuilt record stays valid after the visit
  // ends; the test checks only top-level view texts for outliving it.
  for (std::size_t i = 0; i < view.parameterCount(); ++i) r->parameters.emplace_back(view.parameter(i));
  auto collect = [&r](ZOXDiagnosticView const& sub) { r->subDiagnostics.push_back(recordOf(sub).release()); };
  // The same function handles each sub-view, so the tree is rebuilt depth first, in the order
  // visitSubDiagnostics gives; release() moves each sub-record into its parent's list.
  ZOXDiagnosticVisitorFunction<decltype(collect)> visitor(collect);
  view.visitSubDiagnostics(visitor);
  return r;
}

// Compares two records field by field, sub-records included; failures name the path to the field.
void expectSame(ZOXDiagnostic const& got, ZOXDiagnostic const& want, std::string const& where) {
  // The path reads like "file#3/0/1": file, top-level index, then one sub-record index per level.
  SCOPED_TRACE(where);
  EXPECT_EQ(got.language, want.language);
  EXPECT_EQ(got.messageNumber, want.messageNumber);
  EXPECT_EQ(got.fileName, want.fileName);
  EXPECT_EQ(got.line, want.line);
  EXPECT_EQ(got.column, want.column);
  EXPECT_EQ(got.flags, want.flags);
  EXPECT_EQ(got.parameters, want.parameters);
  // ASSERT leaves only this function, before the loop could index past the shorter list.
  ASSERT_EQ(got.subDiagnostics.size(), want.subDiagnostics.size());
  for (std::size_t i = 0; i < got.subDiagnostics.size(); ++i)
    expectSame(*got.subDiagnostics[i], *want.subDiagnostics[i], where + "/" + std::to_string(i));
}

// Checks that visiting every file of the loaded project gives, in order, exactly the records getDiagnostics()
// returns, and that the texts of the top-level views stay valid after the visit. Returns the flags seen.
unsigned checkEveryFile(ZOX& zox, std::size_t* total = nullptr) {
  std::vector<std::string> files;
  EXPECT_EQ(zox.getAllFiles(&files), 0);
  unsigned flagsSeen = 0;
  std::size_t count = 0;
  for (std::string const& file : files) {
    Records records;
    EXPECT_EQ(zox.getDiagnostics(file, &records.v), 0);
    std::vector<std::unique_ptr<ZOXDiagnostic, void (*)(ZOXDiagnostic*)>> viewed;
    // These string_views are taken during the visit and compared after it returns, which is what
    // shows the top-level texts outlive the visit.
    std::vector<std::string_view> names, firstTexts;
    EXPECT_EQ(zox.visitDiagnostics(file,
                                   [&](ZOXDiagnosticView const& view) {
                                     viewed.push_back(recordOf(view));
                                     names.push_back(view.fileName());
                                     firstTexts.push_back(view.parameterCount() ? view.parameter(0) : "");
                                   }),
              0);
    EXPECT_EQ(viewed.size(), records.v.size()) << file;
    // Bounded by both sizes, so a count mismatch reported above cannot index out of range.
    for (std::size_t i = 0; i < viewed.size() && i < records.v.size(); ++i) {
      expectSame(*viewed[i], *records.v[i], file + "#" + std::to_string(i));
      // Texts of a top-level view are the stored ones: still valid after the visit.
      EXPECT_EQ(names[i], records.v[i]->fileName);
      EXPECT_EQ(firstTexts[i], records.v[i]->parameters.empty() ? "" : records.v[i]->parameters[0]);
      // Only top-level flags are collected; sub-record flags are not part of the result.
      flagsSeen |= records.v[i]->flags;
      ++count;
    }
  }
  if (total) *total = count;
  return flagsSeen;
}

// SetUp and TearDown build and drop the ZOX around each test, so it is destroyed before the
// temporary directory member is.
class ZOXDiagnosticViewTest : public ::testing::Test {
 protected:
  void SetUp() override { zox.reset(new ZOX()); }
  void TearDown() override { zox.reset(); }

  velktest::EnvGuard noBinDir{"ZOCPPBIN"};
  velktest::TempDir dir;
  std::unique_ptr<ZOX> zox;
};

U_Filename file(std::string const& path) { return U_Filename(path.c_str(), path.c_str()); }

}  // namespace

TEST_F(ZOXDiagnosticViewTest, ViewsEqualTheRecordsOfTheExampleProject) {
  std::string const project = std::string(VELK_SOURCE_DIR) + "/examples/project/src/";
  struct Source {
    char const* name;
    ZOXSourceLanguage language;
  } const sources[] = {{"main.cpp", ZOX_LANGUAGE_1}, {"shapes.cpp", ZOX_LANGUAGE_1}, {"legacy.c", ZOX_LANGUAGE_0}};
  for (auto const& s : sources) ASSERT_EQ(zox->add(project + s.name, VELK_EXAMPLE_OUT, s.language), 0) << s.name;
  zox->aggregate();
  std::size_t total = 0;
  unsigned const flags = checkEveryFile(*zox, &total);
  // Top-level records summed over all listed files must equal the facade's total, so no file is
  // left out of getAllFiles.
  EXPECT_EQ(static_cast<int>(total), zox->getDiagnosticTotal());
  // The example holds suppressed and hidden diagnostics.
  unsigned const states = ZOX_SUPPRESSED_BY_COMMENT | ZOX_SUPPRESSED_BY_BASELINE | ZOX_PRAGMA_HIDDEN;
  // Each of the three states must appear at least once; other flags may appear as well.
  EXPECT_EQ(flags & states, states);
}

// A generated project: every parameter kind, include chains, macro expansions, diagnostics without location, hard
// errors, pragma-hidden diagnostics, comment and baseline suppression, headers reported by several sources.
TEST_F(ZOXDiagnosticViewTest, ViewsEqualTheRecordsOfAGeneratedProject) {
  std::string const out = dir.path() + "/out";
  // The placeholder file makes the out directory exist before error files are formed inside it.
  dir.write("out/.keep", "");
  std::string const header = dir.path() + "/shared.h";
  std::uint32_t seed = 12345;
  // A linear congruential generator with a fixed seed, so every run writes the same project;
  // next(n) uses the state's bits from 16 up, modulo n, giving 0 to n-1.
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  // Covers an empty text, one over sixteen bytes, bytes that are not UTF-8 and a tab.
  char const* words[] = {"alpha", "beta", "", "a text longer than sixteen bytes", "\xff\xfe not UTF-8", "x\ty"};
  std::vector<std::string> sources;
  for (int s = 0; s < 6; ++s) {
    std::string const source = dir.path() + "/src" + std::to_string(s) + ".c";
    sources.push_back(source);
    QL_String const errFile =
        M_formErrFilename(QL_String::createUTF8(out.c_str()), QL_String::createUTF8(source.c_str()));
    U_BPtr<M_OutputRavedi> w = M_OutputRavedi::create(errFile);
    ASSERT_TRUE(w.isSet());
    w->writeSessionStart();
    U_Location const include(file(source), 1, 1);
    for (int i = 0; i < 60; ++i) {
      int const line = 2 + i;
      U_Location location;
      // Values 0, 1 and 2 pick a header, macro or absent location; 3 and 4 fall to the plain
      // location, so that case is twice as likely.
      switch (next(5)) {
        case 0:
          location = U_Location(include, file(header), 10 + i % 7, 3);  // the same header places in every source
          break;
        case 1: {
          std::vector<U_MacroHistoryNode> expansions = {
              U_MacroHistoryNode(U_Location(file(source), line, 5), U_getIdentifier("MACRO"))};
          location =
              U_Location(U_Location(), file(source), line, 9, U_MacroHistory(expansions.begin(), expansions.end()));
          break;
        }
        case 2:
          break;  // no location
        default:
          location = U_Location(file(source), line, 1 + i % 4);
      }
      // Message numbers 100 to 103; then zero to three parameters of randomly chosen kinds.
      U_BPtr<M_Diagnostic> d(new M_Diagnostic(100 + static_cast<int>(next(4)), location));
      for (std::uint32_t k = next(4); k > 0; --k) {
        switch (next(4)) {
          case 0:
            d->addParameter(M_createParamType(std::vector<U_String>{U_String(words[next(6)]), U_String("b")}));
            break;
          case 1:
            d->addParameter(U_getObjectDisplayName(U_String("entity")), M_ParamQualified(false));
            break;
          case 2: {
            M_DiagnosticMsgList subs;
            // A message-list parameter, which shows up in the client record as a sub-record placed
            // in the header.
            subs.push_back(U_BPtr<M_Diagnostic>(new M_Diagnostic(7, U_Location(include, file(header), 2, 2))));
            d->addParameter(subs);
            break;
          }
          default:
            d->addParameter(U_String(words[next(6)]));
        }
      }
      d->pragmaHidden = next(10) == 0;
      d->hardError = next(15) == 0;
      w->writeDiagnostic(*d);
    }
    // Two diagnostics exactly where the baseline entries below are.
    w->writeDiagnostic(M_Diagnostic(100, U_Location(file(source), 40, 1)));
    w->writeDiagnostic(M_Diagnostic(101, U_Location(file(source), 41, 2)));
    M_SuppressionRecord::MessageList const messages{{U_String("100"), U_String("101")}};
    w->writeSuppression(M_SuppressionRecord(1, U_Location(file(source), 10, 1), U_String("tag"), U_String(), messages,
                                            U_Location(file(source), 10, 1), U_Location(file(source), 30, 0)));
    w->writeSuppression(M_SuppressionRecord(2, U_Location(file(source), 40, 1), U_String("tag"), U_String(), messages,
                                            U_Location(file(source), 40, 1), U_Location()));
    w->writeSuppression(M_SuppressionRecord(2, U_Location(file(source), 41, 2), U_String("tag"), U_String(), messages,
                                            U_Location(file(source), 41, 2), U_Location()));
    // Closing finishes the error file before add() reads it.
    w->close();
  }
  for (std::size_t s = 0; s < sources.size(); ++s)
    ASSERT_EQ(zox->add(sources[s], out, s % 2 ? ZOX_LANGUAGE_1 : ZOX_LANGUAGE_4), 0);
  zox->aggregate();
  std::size_t total = 0;
  unsigned const flags = checkEveryFile(*zox, &total);
  EXPECT_EQ(static_cast<int>(total), zox->getDiagnosticTotal());
  // Exact equality: this project yields these three states and no other flag.
  EXPECT_EQ(flags, unsigned(ZOX_SUPPRESSED_BY_COMMENT | ZOX_SUPPRESSED_BY_BASELINE | ZOX_PRAGMA_HIDDEN));
}

TEST_F(ZOXDiagnosticViewTest, AVisitStopsWhenTheVisitorSaysSoAndAnUnknownFileHasNoDiagnostics) {
  std::string const project = std::string(VELK_SOURCE_DIR) + "/examples/project/src/";
  ASSERT_EQ(zox->add(project + "main.cpp", VELK_EXAMPLE_OUT, ZOX_LANGUAGE_1), 0);
  zox->aggregate();
  // More than two records are needed, or stopping after two would not prove an early stop.
  ASSERT_GT(zox->getDiagnosticCount(project + "main.cpp"), 2);

  struct Case {
    std::string file;
    int stopAfter;
    int expected;
  } const cases[] = {{project + "main.cpp", 2, 2}, {project + "main.cpp", 1, 1}, {"/no/such/file.c", 5, 0}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.file + " " + std::to_string(c.stopAfter));
    int seen = 0;
    // Returning false ends the visit: with stopAfter 2, the calls give 1<2 true, then 2<2 false,
    // leaving seen at 2. The unknown file never calls the visitor, yet the visit still returns 0.
    EXPECT_EQ(zox->visitDiagnostics(c.file, [&](ZOXDiagnosticView const&) { return ++seen < c.stopAfter; }), 0);
    EXPECT_EQ(seen, c.expected);
  }

  // A class visitor is taken as it is (not wrapped as a function object).
  struct Counter : ZOXDiagnosticVisitor {
    int n = 0;
    // The comma operator counts, then returns true, so every record is visited and n ends at the
    // file's count.
    bool visit(ZOXDiagnosticView const&) override { return ++n, true; }
  } counter;
  EXPECT_EQ(zox->visitDiagnostics(project + "main.cpp", counter), 0);
  EXPECT_EQ(counter.n, zox->getDiagnosticCount(project + "main.cpp"));
}
