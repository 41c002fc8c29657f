#pragma once

#include "ui/overlay/Spoken.h"

#include <QAccessible>
#include <QString>
#include <QStringList>

#include <vector>

namespace qbtest {

/// What assistive technology is told of the moves it cannot see for itself (`qb::Spoken`) while
/// one lives: it takes those events in place of Qt's accessibility, which drops every event
/// while no desktop bridge is active, keeping each event's type and the name of what it was
/// about.
class AccessibleEvents {
public:
    struct Told {
        QAccessible::Event type;
        QString name;
        QAccessible::Role role;
    };

    AccessibleEvents()
    {
        told().clear();
        qb::Spoken::setDelivery(record);
    }
    ~AccessibleEvents() { qb::Spoken::setDelivery({}); }
    AccessibleEvents(const AccessibleEvents&) = delete;
    AccessibleEvents& operator=(const AccessibleEvents&) = delete;

    /// The names of what the events of that type were about, in order.
    [[nodiscard]] static QStringList names(QAccessible::Event type)
    {
        QStringList out;
        for (const Told& event : told())
            if (event.type == type)
                out << event.name;
        return out;
    }
    [[nodiscard]] static const std::vector<Told>& all() { return told(); }

private:
    static std::vector<Told>& told()
    {
        static std::vector<Told> events;
        return events;
    }
    static void record(QAccessibleEvent* event)
    {
        QAccessibleInterface* about = event->accessibleInterface();
        told().push_back({event->type(), about ? about->text(QAccessible::Name) : QString(),
                          about ? about->role() : QAccessible::NoRole});
    }
};

} // namespace qbtest
