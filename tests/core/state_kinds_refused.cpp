// Lists of kinds that must not compile; CTest compiles this file once for each case and looks for
// the compiler's reason.
#include "core/state_kinds.h"

namespace {

struct Waiting {};
struct Shown {};
struct Failed {};

enum Kind { WaitingKind, ShownKind, FailedKind };

using State = std::variant<Waiting, Shown, Failed>;

#if defined(ALTERNATIVE_LEFT_OUT)
using Kinds =
    dormelo::StateKinds<State, dormelo::KindOf<Waiting, WaitingKind>, dormelo::KindOf<Shown, ShownKind>>;
#elif defined(ONE_KIND_TWICE)
using Kinds = dormelo::StateKinds<State, dormelo::KindOf<Waiting, WaitingKind>,
                                  dormelo::KindOf<Shown, WaitingKind>, dormelo::KindOf<Failed, FailedKind>>;
#elif defined(TYPE_OUTSIDE_THE_STATE)
struct Other {};
using Kinds =
    dormelo::StateKinds<State, dormelo::KindOf<Waiting, WaitingKind>, dormelo::KindOf<Shown, ShownKind>,
                        dormelo::KindOf<Failed, FailedKind>, dormelo::KindOf<Other, FailedKind>>;
#endif

[[maybe_unused]] Kind shown(const State& state) {
    return Kinds::of(state);
}

} // namespace
