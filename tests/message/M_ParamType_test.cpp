// Shared text parameters: one live object per text, released like any other parameter.
#include "message/M_ParamType.h"

#include <gtest/gtest.h>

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
