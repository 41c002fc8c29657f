/*
 * Builds each accessibility event on the stack and passes it to the one installed delivery if
 * there is one, else to Qt while accessibility is active.
 */
#include "ui/overlay/Spoken.h"

#include <QAccessible>
#include <QQuickItem>

namespace qb {

namespace {

Spoken::Delivery& delivery()
{
    // Empty until `setDelivery` fills it, and shared by every event of the process; setting an
    // empty function leads back to Qt.
    static Spoken::Delivery installed;
    return installed;
}

void deliver(QAccessibleEvent& event)
{
    if (delivery())
        delivery()(&event);
    else if (QAccessible::isActive())
        QAccessible::updateAccessibility(&event);
}

void send(QObject* item, QAccessible::Event type)
{
    if (!item)
        return;
    QAccessibleEvent event(item, type);
    deliver(event);
}

} // namespace

void Spoken::setDelivery(Delivery installed)
{
    delivery() = std::move(installed);
}

void Spoken::sayFocused(QObject* item)
{
    send(item, QAccessible::Focus);
}

void Spoken::sayShown(QObject* item)
{
    // The desktop's bridge reads an alert out as it is shown; it passes on no alert event.
    send(item, QAccessible::ObjectShow);
}

bool Spoken::isListening()
{
    return delivery() || QAccessible::isActive();
}

void Spoken::tell(QAccessibleEvent& event)
{
    deliver(event);
}

void Spoken::focusMoved(QQuickItem* item) const
{
    sayFocused(item);
}

void Spoken::textReplaced(QQuickItem* item, const QString& before, const QString& after) const
{
    if (!item || before == after)
        return;
    // The change is reported as one replacement from position 0, the whole old text for the whole
    // new one.
    QAccessibleTextUpdateEvent event(item, 0, before, after);
    deliver(event);
}

} // namespace qb
