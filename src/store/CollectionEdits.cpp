#include "store/CollectionEdits.h"

#include "store/AppState.h"

#include <QHash>

#include <algorithm>

namespace qb {

template <class T> std::optional<std::size_t> CollectionEdits<T>::indexOf(const QUuid& id) const
{
    const List& items = list();
    const auto found = std::find_if(items.begin(), items.end(), [&](const T& item) { return item.id == id; });
    if (found == items.end())
        return std::nullopt;
    return std::size_t(found - items.begin());
}

template <class T> std::optional<T> CollectionEdits<T>::find(const QUuid& id) const
{
    if (const std::optional<std::size_t> index = indexOf(id))
        return list()[*index];
    return std::nullopt;
}

template <class T> bool CollectionEdits<T>::put(T item, std::size_t at)
{
    if (m_arrange) {
        List one;
        one.push_back(std::move(item));
        return putAll(std::move(one), at);
    }
    // One item: found by a scan, and the list compared at that item only, however long it is.
    const std::optional<std::size_t> index = indexOf(item.id);
    if (index && list()[*index] == item)
        return false;
    List updated;
    // Room for the new item from the start: the copy is the only pass over the list.
    updated.reserve(list().size() + 1);
    updated.assign(list().begin(), list().end());
    if (index)
        updated[*index] = std::move(item);
    else
        updated.insert(updated.begin() + std::ptrdiff_t(std::min(at, updated.size())), std::move(item));
    (m_state.*m_set)(std::move(updated));
    return true;
}

template <class T> bool CollectionEdits<T>::putAll(List items, std::size_t at)
{
    List updated = list();
    QHash<QUuid, std::size_t> positions;
    for (std::size_t i = 0; i < updated.size(); ++i)
        if (!positions.contains(updated[i].id))
            positions.insert(updated[i].id, i);
    List added;
    for (T& item : items) {
        const auto found = positions.constFind(item.id);
        if (found == positions.cend()) {
            positions.insert(item.id, updated.size() + added.size());
            added.push_back(std::move(item));
        } else if (*found < updated.size()) {
            updated[*found] = std::move(item);
        } else {
            // A second item of one id in the same write replaces the first.
            added[*found - updated.size()] = std::move(item);
        }
    }
    const auto where = updated.begin() + std::ptrdiff_t(std::min(at, updated.size()));
    updated.insert(where, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    if (m_arrange)
        updated = m_arrange(std::move(updated));
    const bool changed = updated != list();
    publish(std::move(updated));
    return changed;
}

template <class T> bool CollectionEdits<T>::edit(const QUuid& id, const std::function<void(T&)>& change)
{
    const std::optional<std::size_t> index = indexOf(id);
    if (!index)
        return false;
    // Changed on a copy of the one item first: an edit that changes nothing copies no list.
    T changed = list()[*index];
    change(changed);
    if (changed != list()[*index]) {
        List updated = list();
        updated[*index] = std::move(changed);
        (m_state.*m_set)(std::move(updated));
    }
    return true;
}

template <class T> std::optional<T> CollectionEdits<T>::remove(const QUuid& id)
{
    const std::optional<std::size_t> index = indexOf(id);
    if (!index)
        return std::nullopt;
    List updated = list();
    T removed = std::move(updated[*index]);
    updated.erase(updated.begin() + std::ptrdiff_t(*index));
    // One item fewer: the list differs without comparing it.
    (m_state.*m_set)(std::move(updated));
    return removed;
}

template <class T> bool CollectionEdits<T>::move(const QUuid& id, std::size_t to)
{
    const std::optional<std::size_t> index = indexOf(id);
    if (!index)
        return false;
    List updated = list();
    const std::size_t target = std::min(to, updated.size() - 1);
    if (target == *index)
        return false;
    T item = std::move(updated[*index]);
    updated.erase(updated.begin() + std::ptrdiff_t(*index));
    updated.insert(updated.begin() + std::ptrdiff_t(target), std::move(item));
    publish(std::move(updated));
    return true;
}

template <class T> void CollectionEdits<T>::publish(List updated)
{
    if (updated != list())
        (m_state.*m_set)(std::move(updated));
}

template <class T> void OutlineEdits<T>::publishOutline(List items, QStringList folders)
{
    // The folders first: a view that hears the items then finds every folder they name.
    if (folders != (this->m_state.*m_getFolders)())
        (this->m_state.*m_setFolders)(std::move(folders));
    this->publish(std::move(items));
}

template class CollectionEdits<Action>;
template class CollectionEdits<Trigger>;
template class CollectionEdits<Abbreviation>;
template class CollectionEdits<CustomTheme>;
template class CollectionEdits<Entry>;
template class OutlineEdits<Action>;
template class OutlineEdits<Trigger>;

} // namespace qb
