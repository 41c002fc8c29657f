#pragma once

#include <QAccessible>
#include <QString>

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <vector>

namespace qbtest {

/// While one lives, Qt's accessibility is on as though a screen reader listened, and each event
/// Qt would hand the desktop's bridge is kept instead, with what a listener would read of it.
/// Qt sends its widgets' own events (a line edit's typed text, a label shown) only while its
/// platform layer says a listener is there; off screen nothing says so, hence the private
/// switch, as Qt's own tests use it. Update handlers installed after this one sit in front of it.
class ListeningAccessibility {
public:
    struct Told {
        QAccessible::Event type;
        QObject* object;
        QAccessible::Role role;
        QString name;
        /// The text an insertion, a removal or an update carries (removed, then inserted).
        QString removed;
        QString inserted;
    };

    ListeningAccessibility()
    {
        told().clear();
        m_previous = QAccessible::installUpdateHandler(record);
        platform()->setActive(true);
    }
    ~ListeningAccessibility()
    {
        platform()->setActive(false);
        QAccessible::installUpdateHandler(m_previous);
    }
    ListeningAccessibility(const ListeningAccessibility&) = delete;
    ListeningAccessibility& operator=(const ListeningAccessibility&) = delete;

    [[nodiscard]] static const std::vector<Told>& all() { return told(); }
    static void clear() { told().clear(); }

private:
    static QPlatformAccessibility* platform() { return QGuiApplicationPrivate::platformIntegration()->accessibility(); }

    static std::vector<Told>& told()
    {
        static std::vector<Told> events;
        return events;
    }

    static void record(QAccessibleEvent* event)
    {
        Told told{event->type(), event->object(), QAccessible::NoRole, {}, {}, {}};
        if (QAccessibleInterface* about = event->accessibleInterface()) {
            told.role = about->role();
            told.name = about->text(QAccessible::Name);
        }
        switch (event->type()) {
        case QAccessible::TextInserted:
            told.inserted = static_cast<QAccessibleTextInsertEvent*>(event)->textInserted();
            break;
        case QAccessible::TextRemoved:
            told.removed = static_cast<QAccessibleTextRemoveEvent*>(event)->textRemoved();
            break;
        case QAccessible::TextUpdated:
            told.removed = static_cast<QAccessibleTextUpdateEvent*>(event)->textRemoved();
            told.inserted = static_cast<QAccessibleTextUpdateEvent*>(event)->textInserted();
            break;
        default:
            break;
        }
        ListeningAccessibility::told().push_back(told);
    }

    QAccessible::UpdateHandler m_previous = nullptr;
};

} // namespace qbtest
