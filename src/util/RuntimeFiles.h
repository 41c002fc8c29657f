#pragma once

#include <QString>

#include <functional>

namespace qb::runtimeFiles {

/// The folder that holds the running program. Every tree the program runs from — the build
/// tree, an installed prefix, a release tree the updater swapped in — keeps its files at the same
/// places relative to it, so nothing is looked up in the source or build folders by name.
[[nodiscard]] QString programFolder();

/// `relative` to the program's tree (e.g. "share/quillbarrow/docs" for `<tree>`/bin/quillbarrow),
/// when `holds` accepts it; else an empty string.
[[nodiscard]] QString folder(const QString& relative, const std::function<bool(const QString&)>& holds);

} // namespace qb::runtimeFiles
