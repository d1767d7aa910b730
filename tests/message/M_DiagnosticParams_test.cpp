// The parameter list of a diagnostic: each sequence of operations gives the elements, order and reference counts a
// std::vector gives; copies are independent; capacities are exact up to kExactCapacity and powers of two above.
#include "message/M_DiagnosticParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "message/M_Diagnostic.h"
#include "message/M_ParamType.h"

namespace {

using Param = U_BPtr<M_ParamType>;
using Model = std::vector<Param>;

// The layout a diagnostic relies on for its size: a 12-byte list that 4-byte members can follow.
static_assert(sizeof(void*) != 8 || sizeof(M_DiagnosticParams) == 12, "parameter list: a pointer and one word");
// On 64-bit targets a diagnostic must stay at 64 bytes, which the 12-byte parameter list makes
// possible.
static_assert(sizeof(void*) != 8 || sizeof(M_Diagnostic) == 64, "a diagnostic takes 64 bytes");

// Distinct parameter objects; each holds one reference here, so a count above 1 is a handle in a list.
std::vector<Param> makeParams(std::size_t n) {
  // Each parameter gets a distinct name, so every pointer is a different object.
  std::vector<Param> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(M_createParamType(U_String(("p" + std::to_string(i)).c_str())));
  return out;
}

// Checks size, emptiness, capacity of at least size, that iteration and indexing cover the same
// elements, and that each element points to the model's object at the same index.
void expectSame(M_DiagnosticParams const& list, Model const& model) {
  ASSERT_EQ(list.size(), model.size());
  EXPECT_EQ(list.empty(), model.empty());
  EXPECT_GE(list.capacity(), list.size());
  EXPECT_EQ(static_cast<std::size_t>(list.end() - list.begin()), model.size());
  std::size_t i = 0;
  for (Param const& p : list) {
    EXPECT_EQ(p.pointer(), model[i].pointer()) << "element " << i;
    EXPECT_EQ(&list[i], &p);
    ++i;
  }
}

// The capacity kept for a request of n handles.
std::size_t expectedCapacity(std::size_t n) {
  // A request of 1000, above the exact range, rounds up to the next power of two, 1024.
  if (n <= M_DiagnosticParams::kExactCapacity) return n;
  std::size_t c = 1;
  while (c < n) c *= 2;
  return c;
}

// Each operation is applied to the list and, in the same way, to the vector model.
enum class Op { Push, PushMoved, PushOwnElement, Emplace, Reserve, Clear, CopyAssign, SelfAssign, MoveAssign, CopyConstruct, Swap };

struct Step {
  Op op;
  // For CopyAssign, MoveAssign and Swap the other list holds params[0] to params[arg - 1].
  std::size_t arg;  // the parameter to append, the reservation, or the size of the other list
};

struct Case {
  char const* name;
  std::vector<Step> steps;
};

// Applies step to both the list and the model vector.
void apply(Step const& step, std::vector<Param> const& params, M_DiagnosticParams& list, Model& model) {
  switch (step.op) {
    case Op::Push:
      list.push_back(params[step.arg]);
      model.push_back(params[step.arg]);
      break;
    case Op::PushMoved: {
      Param moved = params[step.arg];
      list.push_back(std::move(moved));
      EXPECT_FALSE(moved.isSet());  // taken over
      model.push_back(params[step.arg]);
      break;
    }
    case Op::PushOwnElement: {
      // Appending an element of the list itself, also when the block must grow.
      Param const copy = list[step.arg];
      list.push_back(list[step.arg]);
      model.push_back(copy);
      break;
    }
    case Op::Emplace:
      // emplace_back builds the handle in place from the raw pointer and returns a reference to
      // the new element.
      EXPECT_EQ(list.emplace_back(params[step.arg].pointer()).pointer(), params[step.arg].pointer());
      model.emplace_back(params[step.arg].pointer());
      break;
    case Op::Reserve:
      list.reserve(step.arg);
      model.reserve(step.arg);
      EXPECT_GE(list.capacity(), step.arg);
      break;
    case Op::Clear:
      list.clear();
      model.clear();
      // clear also frees the block, so the capacity falls to 0, not just the size.
      EXPECT_EQ(list.capacity(), 0u);
      break;
    case Op::CopyAssign: {
      M_DiagnosticParams other;
      for (std::size_t i = 0; i < step.arg; ++i) other.push_back(params[i]);
      list = other;
      model.assign(params.begin(), params.begin() + static_cast<std::ptrdiff_t>(step.arg));
      expectSame(other, model);  // the source is unchanged
      break;
    }
    case Op::SelfAssign: {
      // Assigning the list to itself through a reference must keep its elements and their counts
      // unchanged.
      M_DiagnosticParams const& self = list;
      list = self;
      break;
    }
    case Op::MoveAssign: {
      M_DiagnosticParams other;
      for (std::size_t i = 0; i < step.arg; ++i) other.push_back(params[i]);
      list = std::move(other);
      model.assign(params.begin(), params.begin() + static_cast<std::ptrdiff_t>(step.arg));
      break;
    }
    case Op::CopyConstruct: {
      M_DiagnosticParams copy(list);
      EXPECT_EQ(copy, list);
      // A copy gets a capacity fitted to the source's size, not the source's capacity.
      EXPECT_EQ(copy.capacity(), expectedCapacity(list.size()));
      if (!copy.empty()) {
        EXPECT_NE(copy.begin(), list.begin());  // a block of its own
        // Pushing onto the copy must leave the source unchanged.
        copy.push_back(params[0]);
        EXPECT_NE(copy, list);
      }
      break;
    }
    case Op::Swap: {
      M_DiagnosticParams other;
      for (std::size_t i = 0; i < step.arg; ++i) other.push_back(params[i]);
      Model otherModel(params.begin(), params.begin() + static_cast<std::ptrdiff_t>(step.arg));
      list.swap(other);
      model.swap(otherModel);
      expectSame(other, otherModel);
      break;
    }
  }
}

std::vector<Step> pushes(std::size_t n) {
  std::vector<Step> steps;
  // Cycles through the first 7 parameters, so that longer lists hold the same handle several
  // times.
  for (std::size_t i = 0; i < n; ++i) steps.push_back({Op::Push, i % 7});
  return steps;
}

std::vector<Step> concat(std::vector<Step> a, std::vector<Step> const& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(M_DiagnosticParams, BehavesLikeAVector) {
  std::vector<Param> const params = makeParams(40);
  Case const cases[] = {
      {"empty", {}},
      {"one", pushes(1)},
      {"three, the common case", pushes(3)},
      {"growth past the exact capacities", pushes(40)},
      {"reserve then fill", concat({{Op::Reserve, 3}}, pushes(5))},
      {"reserve less than held", concat(pushes(4), {{Op::Reserve, 2}, {Op::Push, 9}})},
      {"reserve above the exact capacities", concat({{Op::Reserve, 17}}, pushes(18))},
      {"emplace", {{Op::Emplace, 1}, {Op::Emplace, 2}, {Op::Emplace, 1}}},
      {"handles taken over", {{Op::PushMoved, 1}, {Op::PushMoved, 2}, {Op::PushMoved, 3}, {Op::Push, 1}}},
      {"own element while growing", concat(pushes(4), {{Op::PushOwnElement, 0}, {Op::PushOwnElement, 4}})},
      {"own element with room", concat({{Op::Reserve, 8}}, concat(pushes(2), {{Op::PushOwnElement, 1}}))},
      {"clear and reuse", concat(pushes(5), {{Op::Clear, 0}, {Op::Push, 3}, {Op::Clear, 0}, {Op::Clear, 0}})},
      {"copy assignment, longer and shorter", concat(pushes(2), {{Op::CopyAssign, 20}, {Op::CopyAssign, 1},
                                                                 {Op::CopyAssign, 0}, {Op::Push, 5}})},
      {"self-assignment", concat(pushes(3), {{Op::SelfAssign, 0}, {Op::Push, 4}})},
      {"self-assignment when empty", {{Op::SelfAssign, 0}}},
      {"move assignment", concat(pushes(6), {{Op::MoveAssign, 2}, {Op::Push, 1}, {Op::MoveAssign, 0}})},
      {"copies", concat(pushes(17), {{Op::CopyConstruct, 0}, {Op::Clear, 0}, {Op::CopyConstruct, 0}})},
      {"swap", concat(pushes(3), {{Op::Swap, 18}, {Op::Push, 2}, {Op::Swap, 0}})},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    {
      M_DiagnosticParams list;
      Model model;
      for (Step const& step : c.steps) {
        apply(step, params, list, model);
        expectSame(list, model);
      }
      // Every handle the list holds is counted once, as in the model.
      for (std::size_t i = 0; i < params.size(); ++i) {
        // Each parameter holds one reference from params, one for each copy in the model, and one
        // for each copy in the list, hence 1 + 2 × its occurrences.
        EXPECT_EQ(params[i]->count, 1 + 2 * static_cast<unsigned>(std::count(model.begin(), model.end(), params[i])))
            << "parameter " << i;
      }
    }
    // Once both lists and the model go out of scope, only the reference in params remains.
    for (Param const& p : params) EXPECT_EQ(p->count, 1u);  // both lists released their handles
  }
}

TEST(M_DiagnosticParams, CapacitiesAreExactThenPowersOfTwo) {
  std::vector<Param> const params = makeParams(1);
  struct Reserve {
    std::size_t request;
    std::size_t capacity;
  };
  // The request 17 rounds up to 32, which puts the end of the exact range at 16.
  Reserve const reserves[] = {{0, 0}, {1, 1}, {3, 3}, {16, 16}, {17, 32}, {32, 32}, {33, 64}, {1000, 1024}};
  for (Reserve const& r : reserves) {
    SCOPED_TRACE(r.request);
    M_DiagnosticParams list;
    list.reserve(r.request);
    EXPECT_EQ(list.capacity(), r.capacity);
    EXPECT_TRUE(list.empty());
  }

  // Appending doubles the capacity: 1, 2, 4, 8, 16, then powers of two.
  M_DiagnosticParams list;
  std::vector<std::size_t> seen;
  // Seventy pushes pass 64, so the recorded capacities end at 128.
  for (int i = 0; i < 70; ++i) {
    list.push_back(params[0]);
    if (seen.empty() || seen.back() != list.capacity()) seen.push_back(list.capacity());
  }
  EXPECT_EQ(seen, (std::vector<std::size_t>{1, 2, 4, 8, 16, 32, 64, 128}));
}

TEST(M_DiagnosticParams, ATooLargeReservationFailsAndChangesNothing) {
  std::vector<Param> const params = makeParams(2);
  M_DiagnosticParams list;
  list.push_back(params[0]);
  list.push_back(params[1]);
  // One more than max_size throws std::length_error before anything changes, so both handles stay
  // in place.
  EXPECT_THROW(list.reserve(M_DiagnosticParams::max_size() + 1), std::length_error);
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].pointer(), params[1].pointer());
}

}  // namespace

// Equality is element by element over the whole list: the same parameter objects in the same order.
TEST(M_DiagnosticParams, EqualityComparesEveryElement) {
  std::vector<Param> const params = makeParams(25);
  // Builds a list from indices into params, so two lists built from the same indices hold the same
  // objects.
  auto listOf = [&](std::vector<std::size_t> const& indices) {
    M_DiagnosticParams list;
    for (std::size_t i : indices) list.push_back(params[i]);
    return list;
  };
  std::vector<std::size_t> longList(20);
  for (std::size_t i = 0; i < longList.size(); ++i) longList[i] = i;
  std::vector<std::size_t> longLastDiffers = longList;
  // Only the last element differs, so the comparison must reach the end of the 20 elements.
  longLastDiffers.back() = 24;
  struct Case {
    char const* name;
    std::vector<std::size_t> a, b;
    bool equal;
  } const cases[] = {
      {"both empty", {}, {}, true},
      {"the same elements", {0, 1, 2}, {0, 1, 2}, true},
      {"only the last element differs", {0, 1, 2}, {0, 1, 3}, false},
      {"only the one element differs", {0}, {1}, false},
      {"only the first element differs", {0, 1, 2}, {3, 1, 2}, false},
      {"the same elements in another order", {0, 1}, {1, 0}, false},
      {"one a prefix of the other", {0, 1}, {0, 1, 2}, false},
      {"long lists, equal", longList, longList, true},
      {"long lists, only the last element differs", longList, longLastDiffers, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    M_DiagnosticParams const a = listOf(c.a), b = listOf(c.b);
    EXPECT_EQ(a == b, c.equal);
    EXPECT_EQ(b == a, c.equal);
    EXPECT_EQ(a != b, !c.equal);
  }
}
