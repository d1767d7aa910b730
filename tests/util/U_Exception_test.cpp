/*
 * Checks the message texts of the exception types and how print writes them to a stream. Each
 * exception keeps its own cause. Display-name objects fall back to the plain name where no
 * qualified name is given, and their id is a hash of the id text.
 */
#include "util/U_Exception.h"

#include <gtest/gtest.h>

#include <sstream>

#include "util/U_EntityDisplayName.h"
#include "util/U_Hash.h"

namespace {

struct NoCause : U_UserException {};

struct NullText : U_UserException {
  char const* what() const noexcept override { return nullptr; }
};

TEST(U_Exception, Texts) {
  EXPECT_STREQ(U_Exception().what(), "don't know cause");
  EXPECT_STREQ(U_AssertException().what(), "don't know cause");
  // Only the user exception puts its prefix before the default text; the base and assert
  // exceptions give it bare.
  EXPECT_STREQ(NoCause().what(), "UserException: don't know cause");

  U_UserException first("first cause");
  U_UserException second("second cause");
  // Each exception keeps its own cause.
  EXPECT_STREQ(first.what(), "first cause");
  EXPECT_STREQ(second.what(), "second cause");

  std::ostringstream os;
  first.print(os);
  EXPECT_EQ(os.str(), "first cause");
  std::ostringstream failed;
  // When what() is null, print writes nothing and puts the stream into a failed state.
  NullText().print(failed);
  EXPECT_TRUE(failed.fail());
  EXPECT_EQ(failed.str(), "");

  try {
    throw U_UserException("thrown");
  } catch (U_Exception const& e) {
    EXPECT_STREQ(e.what(), "thrown");
  }
}

TEST(U_EntityDisplayName, ObjectDisplayName) {
  U_BPtr<U_EntityDisplayName> plain = U_getObjectDisplayName("f");
  U_BPtr<U_EntityDisplayName> qualified = U_getObjectDisplayName("f", "ns::f");
  EXPECT_EQ(plain->getName(), "f");
  EXPECT_EQ(plain->getQualifiedName(), "f");
  EXPECT_EQ(qualified->getName(), "f");
  EXPECT_EQ(qualified->getFullName(), "f");
  EXPECT_EQ(qualified->getIdText(), "f");
  EXPECT_EQ(qualified->getQualifiedName(), "ns::f");
  EXPECT_EQ(qualified->getQualifiedFullName(), "ns::f");
  // The returned handle is the object's only reference.
  EXPECT_EQ(qualified->count, 1u);
  // The identity is the FNV-1a hash of the identity text, the same for equal texts.
  EXPECT_EQ(plain->getId(), U_getStringFNV64a("f", 1));
  EXPECT_EQ(plain->getId(), qualified->getId());
  // An empty identity text still yields a fixed id.
  EXPECT_EQ(U_getObjectDisplayName("")->getId(), 0xcbf29ce484222325ul);
}

}  // namespace
