#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <QSizeF>

#include <limits>
#include <vector>

namespace qb {

/// Lays its children out left to right at their implicit sizes and starts a new line when the
/// next no longer fits; the items of a line share its middle. Keeps nothing between passes.
class WrappingHStack : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
    Q_PROPERTY(qreal lineSpacing READ lineSpacing WRITE setLineSpacing NOTIFY lineSpacingChanged)

public:
    struct Line {
        std::vector<int> indices;
        /// The items' widths and the spacing between them.
        qreal width = 0;
        /// The tallest item's height.
        qreal height = 0;
        bool operator==(const Line&) const = default;
    };

    static constexpr qreal unbounded = std::numeric_limits<qreal>::infinity();

    /// The lines the items of these sizes form within the width.
    [[nodiscard]] static std::vector<Line> lines(const std::vector<QSizeF>& sizes, qreal within, qreal spacing);
    /// The size the items take within the proposed width (`unbounded` leaves it open).
    [[nodiscard]] static QSizeF sizeThatFits(const std::vector<QSizeF>& sizes, qreal proposedWidth, qreal spacing,
                                             qreal lineSpacing);
    /// Where each item's top-left corner goes within a width.
    [[nodiscard]] static std::vector<QPointF> placements(const std::vector<QSizeF>& sizes, qreal width, qreal spacing,
                                                         qreal lineSpacing);

    explicit WrappingHStack(QQuickItem* parent = nullptr);

    [[nodiscard]] qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);
    [[nodiscard]] qreal lineSpacing() const { return m_lineSpacing; }
    void setLineSpacing(qreal spacing);


Q_SIGNALS:
    void spacingChanged();
    void lineSpacingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void updatePolish() override;

private:
    [[nodiscard]] std::vector<QQuickItem*> items() const;
    void watch(QQuickItem* item);

    qreal m_spacing = 0;
    qreal m_lineSpacing = 0;
};

} // namespace qb
