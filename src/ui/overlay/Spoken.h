#pragma once

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>

class QAccessibleEvent;
class QQuickItem;

namespace qb {

/// Tells assistive technology what it cannot see for itself. The overlay keeps the keyboard in
/// its search field while ↓ and ↑ move the selected row, and a notice reuses its window for the
/// next one, and the search field takes its text from the model rather than from the keys: none
/// of these is a change of focus, a window shown or an edit, so without these events nothing
/// is said. QML reaches it as the singleton `Spoken`. Main thread only; nothing is sent while
/// no assistive technology listens.
class Spoken : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    /// Says that `item` now holds the focus, as a list says of its current row.
    static void sayFocused(QObject* item);
    /// Says that `item`, an alert, has just been shown, so it is read out as a new one.
    static void sayShown(QObject* item);
    /// Passes on an event made elsewhere: a line of a list whose state or name changed, or that
    /// the keyboard is on.
    static void tell(QAccessibleEvent& event);
    /// Whether anything would hear an event now, so that making one is worth it.
    [[nodiscard]] static bool isListening();

    /// Where the events go: none hands them to Qt's accessibility, which passes them to the
    /// desktop's bridge while assistive technology listens. A test puts its own in place to see
    /// them, since Qt drops every event while no bridge is active.
    using Delivery = std::function<void(QAccessibleEvent*)>;
    static void setDelivery(Delivery delivery);

    Q_INVOKABLE void focusMoved(QQuickItem* item) const;
    /// Says that the text of the field `item` went from `before` to `after`: the overlay puts
    /// what is typed into its model, and the field only follows it.
    Q_INVOKABLE void textReplaced(QQuickItem* item, const QString& before, const QString& after) const;
};

} // namespace qb
