/*
 * Works out which step the right or left key takes in a tree laid out as flat lines, and tells
 * assistive technology when a line changes or gains the focus. right and left only read lines and
 * answer with a Step, so carrying it out is left to the caller. sayChanged and sayLanded find the
 * line's interface through lineOf and stay silent when nobody listens.
 */
#include "ui/windows/TreeKeys.h"

#include "ui/overlay/Spoken.h"

#include <QAbstractItemView>
#include <QPointer>

namespace qb::treeKeys {

Step right(int row, int count, const Lines& lines)
{
    if (row < 0 || row >= count)
        return {};
    const Line line = lines(row);
    if (!line.group)
        return {};
    if (!line.open)
        return {Step::Kind::open};
    // An open folder's first line is the next one, unless it holds nothing.
    if (row + 1 < count && lines(row + 1).depth > line.depth)
        return {Step::Kind::go, row + 1};
    return {};
}

Step left(int row, const Lines& lines)
{
    if (row < 0)
        return {};
    const Line line = lines(row);
    if (line.group && line.open)
        return {Step::Kind::close};
    // Stops at the nearest shallower line. With depths 0, 1, 2, 2 and a closed row 3, row 2 is
    // passed and row 1, if a group, is the answer; a jump of more than one level gives no step.
    for (int up = row - 1; up >= 0; --up) {
        const Line above = lines(up);
        if (above.depth < line.depth)
            return above.group && above.depth == line.depth - 1 ? Step{Step::Kind::go, up} : Step{};
    }
    return {};
}

namespace {

QAccessibleInterface* lineOf(QAbstractItemView* view, int row)
{
    if (!view || row < 0 || !Spoken::isListening())
        return nullptr;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    QAccessibleTableInterface* table = list ? list->tableInterface() : nullptr;
    return table ? table->cellAt(row, 0) : nullptr;
}

} // namespace

void sayChanged(QAbstractItemView* view, int row, QAccessible::State changed)
{
    QAccessibleInterface* line = lineOf(view, row);
    if (!line)
        return;
    // A State with no flag set means that only the name is announced.
    if (changed != QAccessible::State()) {
        QAccessibleStateChangeEvent state(line, changed);
        Spoken::tell(state);
    }
    QAccessibleEvent named(line, QAccessible::NameChanged);
    Spoken::tell(named);
}

void sayLanded(QAbstractItemView* view)
{
    if (!view || !Spoken::isListening())
        return;
    // After the view's own focus event, which follows the focus-in event that calls this: the
    // line said last is the one heard.
    QMetaObject::invokeMethod(
        view,
        [view = QPointer(view)] {
            // Asked anew, since the focus or the current line may have changed while the call was
            // queued.
            if (!view || !view->hasFocus() || !view->currentIndex().isValid())
                return;
            if (QAccessibleInterface* line = lineOf(view, view->currentIndex().row())) {
                QAccessibleEvent focus(line, QAccessible::Focus);
                Spoken::tell(focus);
            }
        },
        Qt::QueuedConnection);
}

} // namespace qb::treeKeys
