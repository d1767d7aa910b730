// Suppression records: fields and equality (the message list never takes part; absent locations compare safely).
#include "message/M_SuppressionRecord.h"

#include <gtest/gtest.h>

#include <string>

#include "util/U_Filename.h"

namespace {

// Each message entry is a pair of texts; the equality cases show that these entries never affect
// comparison.
typedef M_SuppressionRecord::MessageList Messages;

// The same text is used for both arguments of U_Filename.
U_Filename file(char const* path) { return U_Filename(path, path); }

// The constructor takes the arguments in this order: kind, tag location, tag, comment, messages,
// start and end. The entity is not a constructor argument; it reads as empty until setEntity is
// called.
TEST(SuppressionRecord, FieldsAndEntity) {
  U_Filename const a = file("/supp/rec/a.c");
  U_Location const tagLoc(a, 3, 1), start(a, 4, 2), end(a, 9, 0);
  Messages const messages{{"12", ""}, {"20", "25"}};
  M_SuppressionRecord r(1, tagLoc, "tag", "why", messages, start, end);
  EXPECT_EQ(r.getKind(), 1u);
  EXPECT_EQ(r.getTagLocation().getLine(), 3);
  EXPECT_EQ(r.getTag(), "tag");
  EXPECT_EQ(r.getComment(), "why");
  EXPECT_EQ(r.getMessages(), messages);
  EXPECT_EQ(r.getStartLocation().getColumn(), 2);
  EXPECT_EQ(r.getEndLocation().getLine(), 9);
  EXPECT_EQ(r.getEntity(), "");
  r.setEntity("f()");
  EXPECT_EQ(r.getEntity(), "f()");
}

TEST(SuppressionRecord, Equality) {
  U_Filename const a = file("/supp/rec/a.c"), b = file("/supp/rec/b.c");
  // A default-constructed U_Location is absent; comparing records must handle it on either side
  // without failing.
  U_Location const l1(a, 1, 1), l2(a, 2, 1), lb(b, 1, 1), none;
  M_SuppressionRecord const base(2, l1, "t", "c", {{"5", ""}}, l1, none);
  struct Case {
    char const* what;
    M_SuppressionRecord other;
    bool equal;
  };
  Case const cases[] = {
      {"only the messages differ", M_SuppressionRecord(2, l1, "t", "c", {{"6", "9"}, {"7", ""}}, l1, none), true},
      {"same location in another data object", M_SuppressionRecord(2, U_Location(a, 1, 1), "t", "c", {}, l1, none),
       true},
      {"kind", M_SuppressionRecord(1, l1, "t", "c", {{"5", ""}}, l1, none), false},
      {"tag", M_SuppressionRecord(2, l1, "u", "c", {{"5", ""}}, l1, none), false},
      {"comment", M_SuppressionRecord(2, l1, "t", "d", {{"5", ""}}, l1, none), false},
      {"tag location", M_SuppressionRecord(2, l2, "t", "c", {{"5", ""}}, l1, none), false},
      {"start in another file", M_SuppressionRecord(2, l1, "t", "c", {{"5", ""}}, lb, none), false},
      {"absent against present end", M_SuppressionRecord(2, l1, "t", "c", {{"5", ""}}, l1, l2), false},
      {"absent tag location", M_SuppressionRecord(2, none, "t", "c", {{"5", ""}}, l1, none), false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case is checked in both directions and through !=, so an asymmetric comparison or an !=
    // that does not mirror == would be caught.
    EXPECT_EQ(base == c.other, c.equal);
    EXPECT_EQ(c.other == base, c.equal);
    EXPECT_EQ(base != c.other, !c.equal);
  }
  M_SuppressionRecord withEntity(2, l1, "t", "c", {{"5", ""}}, l1, none);
  withEntity.setEntity("e");
  // The entity does take part in equality, unlike the message list.
  EXPECT_NE(base, withEntity);
  M_SuppressionRecord const allAbsent(3, none, "", "", {}, none, none);
  // Records whose locations are all absent compare equal even with different messages.
  EXPECT_EQ(allAbsent, M_SuppressionRecord(3, none, "", "", {{"1", ""}}, none, none));
}

// The comment and the entity are held apart from the record while set; copies and assignments carry them and stay
// independent of the original, and clearing a text gives the empty text back.
TEST(SuppressionRecord, CommentAndEntityThroughCopies) {
  U_Location const at(file("/supp/rec/c.c"), 1, 1);
  struct Case {
    char const* what;
    char const* comment;
    // nullptr means setEntity is never called, and the entity is expected to read back as the
    // empty text.
    char const* entity;  // set after construction; nullptr: never set
  };
  Case const cases[] = {
      {"neither", "", nullptr},
      {"comment only", "why", nullptr},
      {"entity only", "", "f()"},
      {"both", "why", "f()"},
      {"entity set to empty", "", ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    M_SuppressionRecord original(1, at, "t", c.comment, {{"1", ""}}, at, at);
    if (c.entity) original.setEntity(c.entity);
    std::string const entity = c.entity ? c.entity : "";
    M_SuppressionRecord copy(original);
    // assigned starts with a different kind, tag, comment, entity and end, so the assignment must
    // overwrite each of them. This includes clearing "g()" when the original never had an entity
    // set.
    M_SuppressionRecord assigned(2, at, "u", "other", {}, at, U_Location());
    assigned.setEntity("g()");
    assigned = original;
    for (M_SuppressionRecord const* r : {&copy, &assigned}) {
      EXPECT_EQ(r->getComment(), c.comment);
      EXPECT_EQ(r->getEntity(), entity);
      EXPECT_EQ(*r, original);
    }
    // Changing the copy's entity must leave the original's entity unchanged.
    copy.setEntity("changed");
    EXPECT_EQ(original.getEntity(), entity);
    // Setting the empty text clears the entity and leaves the comment untouched.
    copy.setEntity("");
    EXPECT_EQ(copy.getEntity(), "");
    EXPECT_EQ(copy.getComment(), c.comment);
  }
}

}  // namespace
