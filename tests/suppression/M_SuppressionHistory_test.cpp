// The suppression history: selection by kind, per-file order, tracking, removal and rebuilding the model.
#include "suppression/M_SuppressionHistory.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "SuppressionFixtures.h"

namespace {

using supptest::diagnostic;
using supptest::file;
using supptest::record;

typedef std::vector<U_BPtr<M_SuppressionRecord>> Records;

class History : public ::testing::Test {
 protected:
  U_BPtr<M_SuppressionRecord> region(char const* message, U_Filename const& f, int line) {
    return record(1, {{message, ""}}, U_Location(f, line, 1), U_Location(f, line + 1, 0));
  }

  U_Filename const a = file("/supp/hist/a.c");
  U_Filename const b = file("/supp/hist/b.c");
  M_SuppressionHistory history;
  M_Suppression model;
};

TEST_F(History, SelectionByKind) {
  Records const records{region("1", a, 1), record(2, {{"2", ""}}, U_Location(a, 2, 1), U_Location()),
                        record(3, {{"3", ""}}, U_Location(a, 3, 1), U_Location()), U_BPtr<M_SuppressionRecord>()};
  history.storeSuppressionRecords(a, records.begin(), records.end(), false);
  EXPECT_EQ(history.getRecords(a), (Records{records[0]}));
  history.storeSuppressionRecords(b, records.begin(), records.end(), true);
  EXPECT_EQ(history.getRecords(b), (Records{records[0], records[1]}));
  EXPECT_EQ(history.size(), 3u);

  M_SuppressionHistory other;
  M_Suppression otherModel;
  other.addSuppressionRecords(a, records.begin(), records.end(), true, otherModel);
  EXPECT_EQ(other.getRecords(a), (Records{records[0], records[1]}));
  EXPECT_TRUE(otherModel.isSuppressedByComment(diagnostic(1, U_Location(a, 1, 5))));
  EXPECT_TRUE(otherModel.isSuppressedByBaseline(diagnostic(2, U_Location(a, 2, 1))));
  EXPECT_FALSE(otherModel.isSuppressed(diagnostic(3, U_Location(a, 3, 1))));

  // An empty range changes nothing and does not track the file.
  other.addSuppressionRecords(b, records.end(), records.end(), true, otherModel);
  EXPECT_TRUE(other.getRecords(b).empty());
  EXPECT_EQ(other.getTrackedFilenames(), (std::vector<U_Filename>{a, a}));
}

TEST_F(History, TrackRemoveAndReset) {
  EXPECT_TRUE(history.empty());
  U_BPtr<M_SuppressionRecord> const a1 = region("10", a, 1), a2 = region("20", a, 5), b1 = region("30", b, 1);
  Records const inA{a1, a2}, inB{b1};
  history.addSuppressionRecords(a, inA.begin(), inA.end(), false, model);
  history.addSuppressionRecords(b, inB.begin(), inB.end(), false, model);
  history.storeSuppressionRecord(a, a1);  // stored after the file's earlier entries
  EXPECT_EQ(history.getRecords(a), (Records{a1, a2, a1}));
  EXPECT_EQ(history.size(), 4u);
  std::vector<U_Filename> tracked = history.getTrackedFilenames();
  EXPECT_EQ(std::count(tracked.begin(), tracked.end(), a), 3);
  EXPECT_EQ(std::count(tracked.begin(), tracked.end(), b), 1);
  EXPECT_EQ(tracked.size(), 4u);

  // A record handed to the model directly is dropped by the next reset; removed files' records are gone too.
  model.addSuppressionRecord(region("40", b, 9));
  history.remove(a);
  EXPECT_EQ(history.size(), 1u);
  EXPECT_EQ(history.getTrackedFilenames(), (std::vector<U_Filename>{b}));
  EXPECT_TRUE(model.isSuppressed(diagnostic(10, U_Location(a, 1, 1))));
  history.reset(model);
  EXPECT_FALSE(model.isSuppressed(diagnostic(10, U_Location(a, 1, 1))));
  EXPECT_FALSE(model.isSuppressed(diagnostic(20, U_Location(a, 5, 1))));
  EXPECT_FALSE(model.isSuppressed(diagnostic(40, U_Location(b, 9, 1))));
  EXPECT_TRUE(model.isSuppressed(diagnostic(30, U_Location(b, 1, 1))));
  EXPECT_EQ(model.getSuppressionRecordsForDiagnostic(diagnostic(30, U_Location(b, 1, 1)), true),
            M_SuppressionRecordSet{b1});
}

}  // namespace

// The history iterates as an ordered multimap from file to record: one entry per stored record, files in key order,
// each file's records in stored order, through the iterator and the const iterator alike.
TEST_F(History, IteratesOneEntryPerRecordInKeyOrder) {
  U_BPtr<M_SuppressionRecord> const a1 = region("10", a, 1), a2 = region("20", a, 5), b1 = region("30", b, 1);
  history.storeSuppressionRecord(a, a1);
  history.storeSuppressionRecord(b, b1);
  history.storeSuppressionRecord(a, a2);
  ASSERT_EQ(history.size(), 3u);

  typedef std::vector<std::pair<U_Filename, U_BPtr<M_SuppressionRecord>>> Entries;
  // The key order is the files' identity order, which this test does not fix: the expected list follows it.
  Entries expected = a < b ? Entries{{a, a1}, {a, a2}, {b, b1}} : Entries{{b, b1}, {a, a1}, {a, a2}};

  Entries seen;
  for (M_SuppressionHistory::iterator it = history.begin(); it != history.end(); ++it)
    seen.emplace_back(it->first, it->second);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(std::distance(history.begin(), history.end()), 3);

  M_SuppressionHistory const& constant = history;
  Entries seenConst;
  for (auto const& entry : constant) seenConst.emplace_back(entry.first, entry.second);
  EXPECT_EQ(seenConst, expected);
  M_SuppressionHistory::const_iterator const first = history.begin();  // an iterator converts to a const one
  EXPECT_TRUE(first == constant.begin());

  history.remove(a);
  EXPECT_EQ(std::distance(history.begin(), history.end()), 1);
  EXPECT_EQ(history.begin()->second, b1);
  history.remove(b);
  EXPECT_TRUE(history.begin() == history.end());
}
