#pragma once

#include <QAccessible>

#include <functional>

class QAbstractItemView;

namespace qb {

/// The one rule for ← and → in our lists of folders drawn as flat lines (the outline panes, the
/// item windows' checklist): → opens a shut folder, and on an open one goes to its first line;
/// ← shuts an open folder, and on anything else goes to the folder the line is in.
namespace treeKeys {

/// A line as the keys see it. A group is a folder or a section; `depth` is one more than the
/// depth of the group the line is in, so a section's header, which no group holds, is at -1
/// with its lines at 0.
struct Line {
    bool group = false;
    bool open = false;
    int depth = 0;
};

/// What a key does: nothing, open or shut the group on the current line, or go to line `row`.
struct Step {
    enum class Kind { none, open, close, go };
    Kind kind = Kind::none;
    int row = -1;

    bool operator==(const Step&) const = default;
};

using Lines = std::function<Line(int row)>;

/// → on line `row` of `count` lines.
[[nodiscard]] Step right(int row, int count, const Lines& lines);
/// ← on line `row`.
[[nodiscard]] Step left(int row, const Lines& lines);

/// Tells assistive technology that the states `changed` of the line `row` of the view moved
/// (checked, expanded), and that the line's name may have changed with them.
void sayChanged(QAbstractItemView* view, int row, QAccessible::State changed);
/// Tells it which line the keyboard is on as the view takes the focus back: Qt tells only of
/// the view, and of a line only when the keyboard moves to another.
void sayLanded(QAbstractItemView* view);

} // namespace treeKeys

} // namespace qb
