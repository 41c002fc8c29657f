#pragma once

#include <QString>

#include <concepts>

namespace qb {

/// What a folder tree holds: an identifiable value filed under a read-write "/" folder path
/// (`folder`, the empty path being the top level). Actions, triggers and the rows of the
/// items-file checklist are such values.
template <class T>
concept Filed = std::copyable<T> && requires(T item, const T& filed) {
    filed.id;
    requires std::same_as<decltype(item.folder), QString>;
};

} // namespace qb
