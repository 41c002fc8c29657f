#include "ui/overlay/OverlayRowList.h"

#include "models/OverlayDrag.h"
#include "ui/overlay/RowDragHandle.h"

namespace qb {

OverlayRowList::OverlayRowList(std::function<std::optional<OverlayRow>(const RowPlace&)> make, QObject* parent)
    : QAbstractListModel(parent), m_make(std::move(make))
{
}

std::optional<OverlayRow> OverlayRowList::at(int index) const
{
    if (index < 0 || index >= count())
        return std::nullopt;
    return m_make(m_places[size_t(index)]);
}

std::vector<OverlayRow> OverlayRowList::all() const
{
    std::vector<OverlayRow> rows;
    rows.reserve(m_places.size());
    for (const RowPlace& place : m_places)
        if (auto row = m_make(place))
            rows.push_back(std::move(*row));
    return rows;
}

void OverlayRowList::reset(std::vector<RowPlace> places)
{
    beginResetModel();
    m_places = std::move(places);
    endResetModel();
}

int OverlayRowList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant OverlayRowList::data(const QModelIndex& index, int role) const
{
    const std::optional<OverlayRow> row = at(index.row());
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole: return row->title();
    case KindRole:
        return row->rowCase() == OverlayRow::Case::item     ? QStringLiteral("item")
               : row->rowCase() == OverlayRow::Case::action ? QStringLiteral("action")
                                                            : QStringLiteral("variable");
    case IdRole: return row->id().toString(QUuid::WithoutBraces).toUpper();
    case ValuesRole: return rowValues::of(*row, m_context());
    case PayloadRole:
        if (const std::optional<DragPayload> payload = DragPayload::of(*row))
            return QVariant::fromValue(*payload);
        return {};
    default: return {};
    }
}

QHash<int, QByteArray> OverlayRowList::roleNames() const
{
    return {{TitleRole, "title"}, {KindRole, "kind"}, {IdRole, "rowId"}, {ValuesRole, "values"}, {PayloadRole, "payload"}};
}

} // namespace qb
