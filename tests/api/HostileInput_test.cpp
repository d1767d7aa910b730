// Client records of error files whose location histories or message lists describe far more than the file holds:
// the conversion stays within its stated bounds and marks what it cut.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "api/ZOX.h"
#include "message/M_SubMsgs.h"
#include "support/HostileFiles.h"
#include "support/TestSupport.h"

using namespace VELK::ZOXAPI;

namespace {

struct Tree {
  std::size_t records = 0;
  std::size_t markers = 0;
  std::size_t depth = 0;
};

void measure(ZOXDiagnostic const& r, std::size_t depth, Tree& tree) {
  ++tree.records;
  if (depth > tree.depth) tree.depth = depth;
  if (ZOXIsLocationHistoryCut(r)) ++tree.markers;
  for (ZOXDiagnostic const* sub : r.subDiagnostics) measure(*sub, depth + 1, tree);
}

class HostileInputTest : public ::testing::Test {
 protected:
  // Loads the error file of source `name` from the output directory; the records of `file` are in `records`.
  void load(std::string const& name, std::string const& file) {
    ZOX zox;
    ASSERT_EQ(zox.add("/h/" + name, dir.path(), ZOX_LANGUAGE_0), ZOX_OK);
    zox.aggregate();
    ASSERT_EQ(zox.getDiagnostics(file, &records), ZOX_OK);
  }
  ~HostileInputTest() override { ZOXDeleteDiagnostics(records); }

  velktest::EnvGuard noBinDir{"ZOCPPBIN"};
  velktest::TempDir dir;
  std::vector<ZOXDiagnostic*> records;
};

TEST_F(HostileInputTest, SharedLocationHistoryIsCutAtTheStatedBound) {
  int const levels = 40;
  velktest::writeSharedHistoryFile(dir.file("shared.c.err"), levels);
  ASSERT_LT(velktest::readFile(dir.file("shared.c.err")).size(), 4096u);
  load("shared.c", "/h/shared.c");
  ASSERT_EQ(records.size(), static_cast<std::size_t>(levels));
  std::size_t cut = 0;
  for (ZOXDiagnostic const* r : records) {
    SCOPED_TRACE(r->line);
    Tree tree;
    measure(*r, 0, tree);
    // The record itself, at most the bound of location sub-records, and one marker when that was not enough.
    EXPECT_LE(tree.records, M_maxLocationSubMsgs + 2);
    EXPECT_LE(tree.markers, 1u);
    EXPECT_EQ(tree.markers == 1, tree.records == M_maxLocationSubMsgs + 2);
    cut += tree.markers;
    // Level k has four histories of its own; the first levels are shown whole.
    if (r->line == 2) { EXPECT_EQ(tree.records, 5u); }
  }
  EXPECT_GT(cut, 30u) << "the deep levels are cut";
}

// The client header recognises the marker by its shape alone, with the library's own number and text.
TEST(LocationHistoryCutTest, MarkerIsRecognisedByItsShape) {
  EXPECT_STREQ(ZOX_LOCATION_HISTORY_CUT_PARAMETER, M_locationHistoryCutText);
  EXPECT_EQ(M_locationHistoryCutMsgId, 0);
  ZOXDiagnostic sub;
  struct Case {
    char const* name;
    int number;
    std::string fileName;
    std::vector<std::string> parameters;
    bool withSub;
    bool marker;
  };
  Case const cases[] = {
      {"the marker", 0, "", {M_locationHistoryCutText}, false, true},
      {"another number", 1570, "", {M_locationHistoryCutText}, false, false},
      {"a location", 0, "/h/a.c", {M_locationHistoryCutText}, false, false},
      {"another text", 0, "", {"<location history>"}, false, false},
      {"a second parameter", 0, "", {M_locationHistoryCutText, "x"}, false, false},
      {"no parameter", 0, "", {}, false, false},
      {"a sub-record", 0, "", {M_locationHistoryCutText}, true, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ZOXDiagnostic record;
    record.messageNumber = c.number;
    record.fileName = c.fileName;
    record.parameters = c.parameters;
    if (c.withSub) record.subDiagnostics.push_back(&sub);
    EXPECT_EQ(ZOXIsLocationHistoryCut(record), c.marker);
  }
}

TEST_F(HostileInputTest, DeepMessageListsConvertToOneRecordPerMessage) {
  int const depth = 998;
  velktest::writeDeepMessageListFile(dir.file("deep.c.err"), depth);
  load("deep.c", "/h/deep.c");
  ASSERT_EQ(records.size(), 1u);
  Tree tree;
  measure(*records[0], 0, tree);
  EXPECT_EQ(tree.records, static_cast<std::size_t>(depth) + 1);
  EXPECT_EQ(tree.depth, static_cast<std::size_t>(depth));
  EXPECT_EQ(tree.markers, 0u);
}

}  // namespace
