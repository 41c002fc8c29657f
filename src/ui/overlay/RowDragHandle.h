#pragma once

#include "models/OverlayDrag.h"

#include <QImage>
#include <QMimeData>
#include <QPointF>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace qb {

class ImageStore;
class Notices;

/// Laid over a row of the overlay: a press selects the row, a click (released within 4 px of
/// the press, inside the row) uses it, and a movement of more than 4 px drags the row's payload
/// out into another application with a picture of the row under the pointer. Main thread only.
class RowDragHandle : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    /// What the row carries: a DragPayload, or nothing for a row that cannot be dragged.
    Q_PROPERTY(QVariant payload READ payload WRITE setPayload NOTIFY payloadChanged)
    /// The row's values (RowValues) and position, for the picture.
    Q_PROPERTY(QVariantMap row READ row WRITE setRow NOTIFY rowChanged)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
    Q_PROPERTY(bool dragging READ isDragging NOTIFY draggingChanged)

public:
    /// Moves of more than this many pixels make a drag; releases within it a click.
    static constexpr double threshold = 4.0;

    /// Runs the drag and answers the action the receiver took (Qt::IgnoreAction when none).
    using DragStarter = std::function<Qt::DropAction(RowDragHandle& source, std::unique_ptr<QMimeData> data,
                                                     const QImage& picture)>;
    /// What the handles share: the image store the payloads are read from, where the refusals
    /// are told, and how a drag is run (tests put their own).
    struct Services {
        const ImageStore* images = nullptr;
        std::shared_ptr<Notices> notices = nullptr;
        DragStarter startDrag = nullptr;
        /// Draws the picture for the row values, index and width; empty when none.
        std::function<QImage(const RowDragHandle& handle)> picture = nullptr;
    };
    static void setServices(Services services);
    [[nodiscard]] static Services& services();

    explicit RowDragHandle(QQuickItem* parent = nullptr);

    [[nodiscard]] QVariant payload() const { return m_payload; }
    void setPayload(const QVariant& payload);
    [[nodiscard]] const QVariantMap& row() const { return m_row; }
    void setRow(const QVariantMap& row);
    [[nodiscard]] int index() const { return m_index; }
    void setIndex(int index);
    [[nodiscard]] bool isDragging() const { return m_dragging; }

    /// The payload as the property holds it.
    [[nodiscard]] std::optional<DragPayload> dragPayload() const;


Q_SIGNALS:
    void payloadChanged();
    void rowChanged();
    void indexChanged();
    void draggingChanged();
    /// On every press.
    void pressed();
    /// A press released where it went down.
    void clicked();
    /// Just before the drag runs: from here until `dragEnded`, the overlay must stay up.
    void dragStarted();
    /// The drag is over; `delivered` when another application took the payload.
    void dragEnded(bool delivered);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;

private:
    void drag(const DragPayload& payload);
    void setDragging(bool dragging);

    QVariant m_payload;
    QVariantMap m_row;
    int m_index = 0;
    /// Where the current press went down, in scene coordinates.
    std::optional<QPointF> m_pressedAt;
    bool m_dragging = false;
};

} // namespace qb

Q_DECLARE_METATYPE(qb::DragPayload)
