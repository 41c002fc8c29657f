#include "ui/overlay/RowDragHandle.h"

#include "platform/Notices.h"
#include "ui/overlay/DragMime.h"

#include <QCoreApplication>
#include <QDrag>
#include <QLineF>
#include <QPixmap>
#include <QPointer>
#include <QQmlEngine>

namespace qb {

namespace {

Qt::DropAction execDrag(RowDragHandle& /*source*/, std::unique_ptr<QMimeData> data, const QImage& picture)
{
    // The row goes when the overlay closes after the drop, but the target asks for the data
    // after the drop: the drag must outlive the row (the platform frees it once done).
    auto* drag = new QDrag(QCoreApplication::instance());
    drag->setMimeData(data.release());
    if (!picture.isNull()) {
        drag->setPixmap(QPixmap::fromImage(picture));
        drag->setHotSpot(QPoint(0, 0));
    }
    // Our own windows have no drop area, so nothing lands in the program itself.
    return drag->exec(Qt::CopyAction);
}

} // namespace

void RowDragHandle::setServices(Services services)
{
    RowDragHandle::services() = std::move(services);
}

RowDragHandle::Services& RowDragHandle::services()
{
    static Services shared;
    return shared;
}

RowDragHandle::RowDragHandle(QQuickItem* parent)
    : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    // Keys stay with the overlay's search field.
    setActiveFocusOnTab(false);
}

void RowDragHandle::setPayload(const QVariant& payload)
{
    m_payload = payload;
    Q_EMIT payloadChanged();
}

void RowDragHandle::setRow(const QVariantMap& row)
{
    if (m_row == row)
        return;
    m_row = row;
    Q_EMIT rowChanged();
}

void RowDragHandle::setIndex(int index)
{
    if (m_index == index)
        return;
    m_index = index;
    Q_EMIT indexChanged();
}

std::optional<DragPayload> RowDragHandle::dragPayload() const
{
    if (!m_payload.canConvert<DragPayload>())
        return std::nullopt;
    return m_payload.value<DragPayload>();
}

void RowDragHandle::setDragging(bool dragging)
{
    if (m_dragging == dragging)
        return;
    m_dragging = dragging;
    Q_EMIT draggingChanged();
}

void RowDragHandle::mousePressEvent(QMouseEvent* event)
{
    m_pressedAt = event->scenePosition();
    // A list the rows lie in would take the press over as soon as it moves: the press is ours.
    setKeepMouseGrab(true);
    event->accept();
    Q_EMIT pressed();
}

void RowDragHandle::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (m_dragging || !m_pressedAt)
        return;
    const std::optional<DragPayload> payload = dragPayload();
    if (!payload)
        return;
    if (QLineF(*m_pressedAt, event->scenePosition()).length() > threshold)
        drag(*payload);
}

void RowDragHandle::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    setKeepMouseGrab(false);
    const std::optional<QPointF> pressedAt = std::exchange(m_pressedAt, std::nullopt);
    if (m_dragging || !pressedAt)
        return;
    if (QLineF(*pressedAt, event->scenePosition()).length() <= threshold && contains(event->position()))
        Q_EMIT clicked();
}

void RowDragHandle::mouseUngrabEvent()
{
    setKeepMouseGrab(false);
    if (!m_dragging)
        m_pressedAt.reset();
}

void RowDragHandle::drag(const DragPayload& payload)
{
    Services& shared = services();
    std::unique_ptr<QMimeData> data = shared.images ? dragMimeData(payload, *shared.images) : nullptr;
    if (!data) {
        const bool files = std::holds_alternative<DragPayload::Files>(payload.value);
        if (shared.notices)
            shared.notices->show(files ? QStringLiteral("Those files are no longer there.")
                                       : QStringLiteral("That image is no longer stored."),
                                 Notices::Tone::failure, 2.5);
        // The rest of this press does nothing, not even a click.
        m_pressedAt.reset();
        return;
    }
    const QImage picture = shared.picture ? shared.picture(*this) : QImage();
    setDragging(true);
    Q_EMIT dragStarted();
    const DragStarter& start = shared.startDrag ? shared.startDrag : DragStarter(execDrag);
    const QPointer<RowDragHandle> self(this);
    const Qt::DropAction action = start(*this, std::move(data), picture);
    // The list may have been rebuilt while the drag ran.
    if (!self)
        return;
    setDragging(false);
    m_pressedAt.reset();
    // The drag took the release: the press this item holds is over.
    ungrabMouse();
    Q_EMIT dragEnded(action != Qt::IgnoreAction);
}

} // namespace qb
