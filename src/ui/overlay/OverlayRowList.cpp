/*
 * Serves the overlay's rows to Qt views while storing only their places; a row is built through
 * m_make each time it is asked for. What is costly to derive from an entry's text is cached per
 * entry id, and a missing character count is worked out on a queue and reported through
 * dataChanged. While the list is not shown, views see no rows, yet at() and all() still answer.
 */
#include "ui/overlay/OverlayRowList.h"

#include "models/OverlayDrag.h"
#include "ui/overlay/RowDragHandle.h"
#include "util/SerialQueue.h"
#include "util/Text.h"

#include <QPointer>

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
    // Places that yield no row are left out, so the result can be shorter than the list and its
    // indexes need not match those of at().
    std::vector<OverlayRow> rows;
    rows.reserve(m_places.size());
    for (const RowPlace& place : m_places)
        if (auto row = m_make(place))
            rows.push_back(std::move(*row));
    return rows;
}

// Replaces all places, inside a model reset only when views hold rows. The cut cache outlives
// this: with 100 places it is emptied once it has more than 2 * 100 + 256 = 456 cuts.
void OverlayRowList::reset(std::vector<RowPlace> places)
{
    if (!m_shown) {
        // No view holds a row: nothing to tell them.
        m_places = std::move(places);
    } else {
        beginResetModel();
        m_places = std::move(places);
        endResetModel();
    }
    // Cuts of entries long gone are dropped now and then; each is small.
    if (m_cuts.size() > 2 * qsizetype(m_places.size()) + 256)
        m_cuts.clear();
}

void OverlayRowList::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    // The flag changes what rowCount() answers, so it has to flip between the two reset calls.
    beginResetModel();
    m_shown = shown;
    endResetModel();
}

const rowValues::RowCut& OverlayRowList::cutFor(const Entry& entry) const
{
    const QString& value = entry.current().value;
    auto found = m_cuts.find(entry.id);
    // A cached cut is reused only if the text has the same buffer and length as when it was cut;
    // otherwise the insert below replaces it. The returned reference points into the cache, so use
    // it before another cut is added.
    if (found != m_cuts.end() && found->value == value.constData() && found->size == value.size())
        return found->cut;
    found = m_cuts.insert(entry.id, Cut{value.constData(), value.size(), rowValues::cutOf(entry)});
    if (!found->cut.characters)
        countLater(entry);
    return found->cut;
}

void OverlayRowList::countLater(const Entry& entry) const
{
    // The cut is the list's cache, filled in from data(): only its own members change here.
    QPointer<OverlayRowList> self(const_cast<OverlayRowList*>(this));
    // The captured QString shares its buffer with the entry's value, so the address sent back can
    // be compared with the cached one. The queued call brings the count to the list's own thread.
    rowValues::countingQueue().post([self, id = entry.id, value = entry.current().value] {
        const qsizetype characters = text::characterCount(value);
        QMetaObject::invokeMethod(
            self.data(),
            [self, id, data = static_cast<const void*>(value.constData()), size = value.size(), characters] {
                if (self)
                    self->counted(id, data, size, characters);
            },
            Qt::QueuedConnection);
    });
}

void OverlayRowList::counted(const QUuid& id, const void* value, qsizetype size, qsizetype characters)
{
    const auto found = m_cuts.find(id);
    // A late count is dropped if the cache was emptied or the entry has been cut again from
    // another text.
    if (found == m_cuts.end() || found->value != value || found->size != size)
        return;
    found->cut.characters = characters;
    if (!m_shown)
        return;
    // The position may have changed since the count was requested, so the rows are searched by id,
    // and only the values role is refreshed.
    for (int row = 0; row < count(); ++row)
        if (const auto made = at(row); made && made->entry() && made->entry()->id == id)
            Q_EMIT dataChanged(index(row), index(row), {ValuesRole});
}

int OverlayRowList::rowCount(const QModelIndex& parent) const { return parent.isValid() || !m_shown ? 0 : count(); }

QVariant OverlayRowList::data(const QModelIndex& index, int role) const
{
    const std::optional<OverlayRow> row = at(index.row());
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        // History items take their title from the cached cut; variables and actions give their
        // own.
        if (const Entry* entry = row->entry(); entry && row->rowCase() == OverlayRow::Case::item)
            return cutFor(*entry).title;
        return row->title();
    case KindRole:
        return row->rowCase() == OverlayRow::Case::item     ? QStringLiteral("item")
               : row->rowCase() == OverlayRow::Case::action ? QStringLiteral("action")
                                                            : QStringLiteral("variable");
    case IdRole: return row->id().toString(QUuid::WithoutBraces).toUpper();
    // A row without an entry has no cut and passes null.
    case ValuesRole: return rowValues::of(*row, m_context(), row->entry() ? &cutFor(*row->entry()) : nullptr);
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
