// A view-model's kinds are tied to the state's alternatives by type: the variant may list them in
// any order. Lists that leave an alternative out or give two alternatives one kind are refused by
// the compiler (state_kinds_refused.cpp, run by CTest).
#include "core/state_kinds.h"

#include <gtest/gtest.h>

namespace dormelo {
namespace {

struct Waiting {};
struct Shown {
    int value = 0;
};
struct Failed {};

enum Kind { WaitingKind, ShownKind, FailedKind };

// Listed in another order than the enumeration: the position in the variant plays no part.
using State = std::variant<Failed, Waiting, Shown>;
using Kinds =
    StateKinds<State, KindOf<Waiting, WaitingKind>, KindOf<Shown, ShownKind>, KindOf<Failed, FailedKind>>;

static_assert(Kinds::of<Waiting>() == WaitingKind);
static_assert(Kinds::of(State{Shown{3}}) == ShownKind);
static_assert(Kinds::of(State{}) == FailedKind);

TEST(StateKinds, EachAlternativeShowsAsTheKindOfItsType) {
    const struct {
        State state;
        Kind kind;
    } rows[] = {{Waiting{}, WaitingKind}, {Shown{1}, ShownKind}, {Failed{}, FailedKind}};
    for (const auto& row : rows) {
        EXPECT_EQ(Kinds::of(row.state), row.kind) << "alternative " << row.state.index();
    }
}

} // namespace
} // namespace dormelo
