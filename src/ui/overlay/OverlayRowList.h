#pragma once

#include "models/OverlayRow.h"
#include "ui/overlay/RowValues.h"

#include <QAbstractListModel>
#include <QHash>
#include <QUuid>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>
#include <vector>

namespace qb {

/// Where a row's record stands in the state's lists, so a long list of rows costs a few bytes a
/// row until a view asks for one.
struct RowPlace {
    OverlayRow::Case rowCase = OverlayRow::Case::item;
    /// Into the history, the actions or the variables, by the case.
    int index = 0;
    bool operator==(const RowPlace&) const = default;
};

/// The overlay's rows as a list model: it holds where each row's record stands and makes the row
/// when it is asked for.
class OverlayRowList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the overlay model's rows")

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        KindRole,
        IdRole,
        /// Everything the row's QML binds to (RowValues).
        ValuesRole,
        /// What dragging the row out carries (a DragPayload), or nothing.
        PayloadRole,
    };

    /// `make` turns a place into its row, or nothing when the place no longer exists.
    explicit OverlayRowList(std::function<std::optional<OverlayRow>(const RowPlace&)> make, QObject* parent = nullptr);

    [[nodiscard]] int count() const { return int(m_places.size()); }
    [[nodiscard]] const std::vector<RowPlace>& places() const { return m_places; }
    /// The row at the index, or nothing out of range.
    [[nodiscard]] std::optional<OverlayRow> at(int index) const;
    /// Every row, made now.
    [[nodiscard]] std::vector<OverlayRow> all() const;

    /// Where the rows' values take the time, the pin chord and the icons from.
    void setContext(std::function<rowValues::Context()> context) { m_context = std::move(context); }

    /// Replaces every row.
    void reset(std::vector<RowPlace> places);

    /// Whether views are shown the rows. While not, the model tells views it has none, so a
    /// hidden list makes no row and a change of the history costs it nothing; `count()`, `at()`
    /// and `all()` answer as always.
    void setShown(bool shown);
    [[nodiscard]] bool isShown() const { return m_shown; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    /// What the rows show of an entry's text, kept while its value stays the same buffer.
    struct Cut {
        const void* value = nullptr;
        qsizetype size = 0;
        rowValues::RowCut cut;
    };
    [[nodiscard]] const rowValues::RowCut& cutFor(const Entry& entry) const;
    /// Counts a long value's characters off the main thread and shows the count when it comes.
    void countLater(const Entry& entry) const;
    void counted(const QUuid& id, const void* value, qsizetype size, qsizetype characters);

    std::function<std::optional<OverlayRow>(const RowPlace&)> m_make;
    std::vector<RowPlace> m_places;
    std::function<rowValues::Context()> m_context = [] { return rowValues::Context::of(Settings{}); };
    bool m_shown = true;
    mutable QHash<QUuid, Cut> m_cuts;
};

} // namespace qb
