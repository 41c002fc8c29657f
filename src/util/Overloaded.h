#pragma once

namespace qb {

/// One callable made of several lambdas, for `std::visit` over a variant's cases.
template <class... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Spelled out for compilers that do not yet deduce an aggregate's arguments.
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace qb
