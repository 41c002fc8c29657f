#pragma once

#include <QMetaObject>
#include <QObject>

namespace qb {

/// Connects `slot` to a change signal and calls it once at once, so a subscriber starts
/// from the current value as well as hearing of every later one. The slot takes no
/// arguments and reads the property it watches.
template <class Sender, class Signal, class Slot>
QMetaObject::Connection subscribe(const Sender* sender, Signal signal, const QObject* context, Slot slot)
{
    slot();
    return QObject::connect(sender, signal, context, std::move(slot));
}

} // namespace qb
