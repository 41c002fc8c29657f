#pragma once

#include <cassert>
#include <utility>
#include <variant>

namespace qb {

/// A value or the error that stood in its way. It must be looked at: a failure can
/// never pass for a value, since `value()` is only reachable after `ok()`.
template <class T, class E>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : m_state(std::in_place_index<1>, std::move(error)) {}

    [[nodiscard]] bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    /// The value; only after `ok()` answered true.
    [[nodiscard]] const T& value() const&
    {
        assert(ok());
        return std::get<0>(m_state);
    }
    [[nodiscard]] T&& value() &&
    {
        assert(ok());
        return std::get<0>(std::move(m_state));
    }

    /// The error; only after `ok()` answered false.
    [[nodiscard]] const E& error() const
    {
        assert(!ok());
        return std::get<1>(m_state);
    }

    bool operator==(const Result&) const = default;

private:
    std::variant<T, E> m_state;
};

} // namespace qb
