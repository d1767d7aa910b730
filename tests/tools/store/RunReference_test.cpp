// Run references, the rules for names and tags, quoting in messages, the stored form of parameter lists, times and
// the redaction of passwords in connection URIs: the parts of the run store that need no database.
#include "store/RunReference.h"

#include <gtest/gtest.h>

#include "store/PostgresDatabase.h"
#include "store/RunRecords.h"
#include "store/StoreError.h"

namespace zox::store {
namespace {

TEST(RunReference, ParsesEveryFormWithAndWithoutThePrefix) {
  struct Case {
    char const* text;
    std::int64_t id;
    char const* series;
    char const* tag;
    bool hasTag;
  };
  Case const cases[] = {
      {"17", 17, "", "", false},
      {"run:17", 17, "", "", false},
      {"main", 0, "main", "", false},
      {"run:main", 0, "main", "", false},
      {"main@abc123", 0, "main", "abc123", true},
      {"run:pr-1234@v1.2@rc", 0, "pr-1234", "v1.2@rc", true},  // split at the first '@'
      {"run:it's \"x\"; DROP TABLE zox_runs; --", 0, "it's \"x\"; DROP TABLE zox_runs; --", "", false},
      {"r\xC3\xA9sultats@\xE2\x9C\x93", 0, "r\xC3\xA9sultats", "\xE2\x9C\x93", true},
      {"9223372036854775807", INT64_MAX, "", "", false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    RunReference r = parseRunReference(c.text);
    EXPECT_EQ(r.id, c.id);
    EXPECT_EQ(r.series, c.series);
    EXPECT_EQ(r.tag, c.tag);
    EXPECT_EQ(r.hasTag, c.hasTag);
  }
}

TEST(RunReference, RefusesWhatNamesNoRunWithTheReason) {
  struct Case {
    char const* text;
    char const* reason;
  };
  Case const cases[] = {
      {"", "names no run"},
      {"run:", "names no run"},
      {"0", "run ids start at 1"},
      {"9223372036854775808", "too large"},
      {"@v1", "no run name before '@'"},
      {"main@", "no tag after '@'"},
      {"run:run:main", "starts with 'run:'"},
      {"ma\xFFin", "'ma\\xFFin' holds bytes that are not UTF-8"},
      {"main@line\nbreak", "'line\\x0Abreak' holds a control character"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parseRunReference(c.text);
      ADD_FAILURE() << "accepted";
    } catch (StoreError const& e) {
      EXPECT_EQ(e.kind(), StoreError::Kind::kInvalidArgument);
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST(RunReference, SeriesNamesAndTagsFollowTheirRules) {
  struct Case {
    std::string name;
    bool nameOk;
    bool tagOk;
  };
  Case const cases[] = {
      {"main", true, true},
      {"it's \"quoted\"; DELETE FROM zox_runs", true, true},
      {"with space and \xE2\x80\x94 dash", true, true},
      {"a@b", false, true},  // '@' separates name and tag, so it may be in a tag only
      {"1234", false, true},
      {"run:x", false, true},
      {"", false, true},  // the empty tag is no tag
      {"tab\there", false, false},
      {"del\x7F", false, false},
      {"c1\xC2\x85", false, false},
      {"latin1 \xE9t\xE9", false, false},
      {std::string(257, 'x'), false, false},
      {std::string(256, 'x'), true, true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(quotedText(c.name));
    auto accepted = [](auto check, std::string const& text) {
      try {
        check(text);
        return true;
      } catch (StoreError const& e) {
        EXPECT_EQ(e.kind(), StoreError::Kind::kInvalidArgument);
        return false;
      }
    };
    EXPECT_EQ(accepted(checkSeriesName, c.name), c.nameOk);
    EXPECT_EQ(accepted(checkTag, c.name), c.tagOk);
  }
}

TEST(RunReference, QuotesAnyBytesOnOneLineInValidUtf8) {
  EXPECT_EQ(quotedText("main"), "'main'");
  EXPECT_EQ(quotedText("it's a\\b"), "'it\\'s a\\\\b'");
  EXPECT_EQ(quotedText(std::string("a\0b\n\xFF\xC3", 6)), "'a\\x00b\\x0A\\xFF\\xC3'");
  EXPECT_EQ(quotedText("\xE2\x9C\x93 \xC2\x9B"), "'\xE2\x9C\x93 \\xC2\\x9B'");
  EXPECT_TRUE(isValidUtf8(quotedText("\xED\xA0\x80\xF4\x90\x80\x80")));
}

TEST(RunRecords, ParameterListsKeepEveryByteAndRefuseDamagedForms) {
  std::vector<std::vector<std::string>> const lists = {
      {}, {""}, {"a", "bc"}, {std::string("\0:\xFF", 3), "12:x", std::string(1000, 'p')}};
  for (auto const& list : lists) {
    std::vector<std::string> back{"left over"};
    ASSERT_TRUE(decodeParameters(encodeParameters(list), back));
    EXPECT_EQ(back, list);
  }
  EXPECT_EQ(encodeParameters({"a", "bc"}), "1:a2:bc");
  for (char const* damaged : {"1", "1:", "2:a", ":a", "x:a", "1:ab", "99999999999999999999:a"}) {
    std::vector<std::string> back;
    EXPECT_FALSE(decodeParameters(damaged, back)) << damaged;
  }
}

TEST(RunRecords, NamesAndTimes) {
  for (auto state : {DiagnosticState::kActive, DiagnosticState::kSuppressedByComment,
                     DiagnosticState::kSuppressedByBaseline, DiagnosticState::kHidden}) {
    DiagnosticState back = DiagnosticState::kActive;
    ASSERT_TRUE(parseDiagnosticState(diagnosticStateName(state), back));
    EXPECT_EQ(back, state);
  }
  for (auto status : {TriageStatus::kUnreviewed, TriageStatus::kFalsePositive, TriageStatus::kIntentional,
                      TriageStatus::kConfirmed}) {
    TriageStatus back = TriageStatus::kUnreviewed;
    ASSERT_TRUE(parseTriageStatus(triageStatusName(status), back));
    EXPECT_EQ(back, status);
  }
  TriageStatus status;
  EXPECT_FALSE(parseTriageStatus("false_positive", status));
  EXPECT_TRUE(suppressesByReview(TriageStatus::kFalsePositive));
  EXPECT_TRUE(suppressesByReview(TriageStatus::kIntentional));
  EXPECT_FALSE(suppressesByReview(TriageStatus::kConfirmed));
  EXPECT_EQ(formatTime(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(formatTime(1717243496789), "2024-06-01T12:04:56.789Z");
}

TEST(PostgresDatabase, LeavesPasswordsOutOfMessages) {
  struct Case {
    char const* uri;
    char const* shown;
  };
  Case const cases[] = {
      {"postgresql://zox:secret@db.example:5432/runs", "postgresql://zox:***@db.example:5432/runs"},
      {"postgres://zox@db/runs?password=secret&sslmode=require", "postgres://zox@db/runs?password=***&sslmode=require"},
      {"postgresql://zox:p%40ss@/runs?host=/tmp/s&password=x", "postgresql://zox:***@/runs?host=/tmp/s&password=***"},
      {"postgresql:///runs?host=/tmp/s", "postgresql:///runs?host=/tmp/s"},
  };
  for (auto const& c : cases) EXPECT_EQ(redactConnectionUri(c.uri), c.shown);
}

}  // namespace
}  // namespace zox::store
