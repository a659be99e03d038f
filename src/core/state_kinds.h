// Ties each alternative of a holder's state (a std::variant of structs) to the value of a
// view-model's enumeration that names it. The kind shown is found by the alternative's type, never
// by its position in the variant, so reordering the variant cannot show another screen; a list that
// leaves out an alternative, names one twice or gives two alternatives one kind does not compile.
#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <variant>

namespace dormelo {

// One pair of the list: the state struct S is shown as the enumeration value K.
template <typename S, auto K>
struct KindOf {
    using State = S;
    static constexpr auto kind = K;
};

template <typename Variant, typename... Pairs>
class StateKinds;

template <typename... States, typename... Pairs>
class StateKinds<std::variant<States...>, Pairs...> {
public:
    using Kind = std::remove_const_t<decltype(std::tuple_element_t<0, std::tuple<Pairs...>>::kind)>;

private:
    template <typename S>
    static constexpr std::size_t pairsFor = (std::size_t(std::is_same_v<S, typename Pairs::State>) + ...);

    template <typename Pair>
    static constexpr std::size_t pairsWithKindOf = (std::size_t(Pairs::kind == Pair::kind) + ...);

    template <typename Pair>
    static constexpr bool inRange = static_cast<long long>(Pair::kind) >= 0 &&
                                    static_cast<std::size_t>(Pair::kind) < sizeof...(States);

    static_assert(std::is_enum_v<Kind>, "a kind is a value of the view-model's enumeration");
    static_assert((std::is_same_v<Kind, std::remove_const_t<decltype(Pairs::kind)>> && ...),
                  "every kind belongs to one enumeration");
    static_assert(((pairsFor<States> == 1) && ...), "every alternative of the state needs exactly one kind");
    static_assert(sizeof...(Pairs) == sizeof...(States),
                  "the list has one pair for each alternative of the state, and no more");
    static_assert(((pairsWithKindOf<Pairs> == 1) && ...), "each kind names one alternative only");
    static_assert((inRange<Pairs> && ...),
                  "the enumeration has one value for each alternative, counted from 0");

public:
    // The kind of the alternative S; a type without a pair does not compile.
    template <typename S>
    [[nodiscard]] static constexpr Kind of() {
        static_assert(pairsFor<S> == 1, "every alternative of the state needs exactly one kind");
        Kind kind{};
        (void)((std::is_same_v<S, typename Pairs::State> && (kind = Pairs::kind, true)) || ...);
        return kind;
    }

    // The kind of the alternative that the state holds.
    [[nodiscard]] static constexpr Kind of(const std::variant<States...>& state) {
        return std::visit([](const auto& shown) { return of<std::remove_cvref_t<decltype(shown)>>(); },
                          state);
    }
};

} // namespace dormelo
