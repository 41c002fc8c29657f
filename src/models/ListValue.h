#pragma once

#include "util/Json.h"

#include <QStringList>

#include <optional>

namespace qb {

/// How far a list being dealt out one element per paste has got. Never stored.
struct ListProgress {
    /// The whole list being dealt out.
    QStringList elements = {};
    /// The 1-based number of the element now on the pasteboard.
    int position = 1;

    bool operator==(const ListProgress&) const = default;
};

/// A value that is a list; elements may be empty and may repeat.
struct ListValue {
    QStringList elements = {};

    /// The text cut at every line feed, empty pieces kept; empty text gives no elements.
    [[nodiscard]] static ListValue lines(const QString& text);

    /// "empty list", up to three elements, or "a, b and 2 more".
    [[nodiscard]] QString label() const;
    /// "1 item", "0 items", "2 items".
    [[nodiscard]] QString countLabel() const;
    /// The element at a 0-based index; a negative index counts from the end.
    [[nodiscard]] std::optional<QString> element(qsizetype index) const;
    /// The elements from an index (same rule as `element`) to the end.
    [[nodiscard]] std::optional<ListValue> itemsFrom(qsizetype index) const;
    /// The 0-based index in this list of the element now on the pasteboard when this list ends
    /// with the list being dealt out; 0 otherwise.
    [[nodiscard]] qsizetype indexCarryingOnFrom(const std::optional<ListProgress>& progress) const;

    [[nodiscard]] static ListValue fromJson(const json::Value& value);
    [[nodiscard]] json::Value toJson() const;

    bool operator==(const ListValue&) const = default;
};

} // namespace qb
