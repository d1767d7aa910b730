// Shared text parameters: one live object per text, released like any other parameter.
#include "message/M_ParamType.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "message/M_Diagnostic.h"
#include "message/MessageTestSupport.h"

namespace {

TEST(M_SharedParamType, OneLiveObjectPerTextUntilTheLastHandleGoes) {
  U_BPtr<M_ParamType> a = M_getSharedParamType(U_String("counter"));
  U_BPtr<M_ParamType> b = M_getSharedParamType(U_String("counter"));
  U_BPtr<M_ParamType> other = M_getSharedParamType(U_String("Counter"));
  U_BPtr<M_ParamType> empty = M_getSharedParamType(U_String());
  EXPECT_EQ(a.pointer(), b.pointer());
  EXPECT_NE(a.pointer(), other.pointer());
  EXPECT_EQ(empty.pointer(), M_getSharedParamType(U_String()).pointer());
  ASSERT_NE(M_getParamStringText(*a), nullptr);
  EXPECT_EQ(*M_getParamStringText(*a), "counter");
  EXPECT_EQ(*M_getParamStringText(*empty), "");
  // A parameter made by M_createParamType is never shared.
  EXPECT_NE(M_createParamType(U_String("counter")).pointer(), a.pointer());

  // Once every handle is gone the registry forgets the object (ASan would see a stale entry used); the next
  // request makes a fresh one with the same text.
  a = U_BPtr<M_ParamType>();
  b = U_BPtr<M_ParamType>();
  U_BPtr<M_ParamType> again = M_getSharedParamType(U_String("counter"));
  EXPECT_EQ(*M_getParamStringText(*again), "counter");
  EXPECT_EQ(again.pointer(), M_getSharedParamType(U_String("counter")).pointer());
}

TEST(M_SharedParamType, ANewParameterTakesOverATextGivenToIt) {
  // A large text read from an error file is held once: the parameter keeps the very buffer it was given.
  U_String text(1u << 20, 't');
  char const* const buffer = text.data();
  U_BPtr<M_ParamType> const taken = M_getSharedParamType(std::move(text));
  ASSERT_NE(M_getParamStringText(*taken), nullptr);
  EXPECT_EQ(M_getParamStringText(*taken)->data(), buffer);
  // An equal text finds the same parameter.
  EXPECT_EQ(M_getSharedParamType(U_String(1u << 20, 't')).pointer(), taken.pointer());
}

// Many texts, so the registry grows several times, released in a scattered order: every live text keeps its one
// object, and a released text gets a fresh object again.
TEST(M_SharedParamType, ManyTextsReleasedInAnyOrder) {
  constexpr int kTexts = 3000;
  std::vector<U_BPtr<M_ParamType>> held;
  for (int i = 0; i < kTexts; ++i) held.push_back(M_getSharedParamType(U_String("t" + std::to_string(i))));
  // Texts that differ only after an embedded NUL or in length are different texts.
  U_BPtr<M_ParamType> withNul = M_getSharedParamType(U_String(std::string("t1\0x", 4)));
  EXPECT_NE(withNul.pointer(), held[1].pointer());
  EXPECT_EQ(withNul.pointer(), M_getSharedParamType(std::string("t1\0x", 4).data(), 4).pointer());
  EXPECT_EQ(held[12].pointer(), M_getSharedParamType("t123", 3).pointer());

  for (int i = 0; i < kTexts; i += 3) held[static_cast<std::size_t>((i * 7) % kTexts)] = U_BPtr<M_ParamType>();
  for (int i = 0; i < kTexts; ++i) {
    U_String text("t" + std::to_string(i));
    U_BPtr<M_ParamType> again = M_getSharedParamType(text);
    ASSERT_NE(M_getParamStringText(*again), nullptr);
    EXPECT_EQ(*M_getParamStringText(*again), text);
    if (held[static_cast<std::size_t>(i)].isSet()) {
      EXPECT_EQ(again.pointer(), held[static_cast<std::size_t>(i)].pointer()) << text;
    } else {
      held[static_cast<std::size_t>(i)] = again;  // the released text is registered anew
      EXPECT_EQ(M_getSharedParamType(text).pointer(), again.pointer()) << text;
    }
  }
}

class SharedParamTest : public velktest::GlobalOptionsTest {};

TEST_F(SharedParamTest, CopiesAreIndependentAndDiagnosticsCompareByText) {
  U_BPtr<M_ParamType> shared = M_getSharedParamType(U_String("size_t"));
  M_ParamStringType const& original = static_cast<M_ParamStringType const&>(*shared);
  {
    // A copy is an ordinary parameter: destroying it leaves the shared one registered.
    M_ParamStringType copy(original);
    EXPECT_EQ(copy.text, "size_t");
  }
  EXPECT_EQ(M_getSharedParamType(U_String("size_t")).pointer(), shared.pointer());

  // Diagnostics holding a shared and an unshared parameter of the same text are equal.
  U_Location loc(U_Filename("/p/a.c", "a.c"), 3, 4);
  U_BPtr<M_Diagnostic> x(new M_Diagnostic(7, loc));
  U_BPtr<M_Diagnostic> y(new M_Diagnostic(7, loc));
  x->addParameter(shared);
  y->addParameter(M_createParamType(U_String("size_t")));
  EXPECT_EQ(M_orderDiagnosticByLoc(options(), x, y), 0);
}

}  // namespace
