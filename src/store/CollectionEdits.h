#pragma once

#include "models/Abbreviation.h"
#include "models/Action.h"
#include "models/CustomTheme.h"
#include "models/Entry.h"
#include "models/Trigger.h"

#include <QStringList>
#include <QUuid>

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

namespace qb {

class AppState;

/// The one way a list of the state that is kept by id (actions, triggers, abbreviations, themes,
/// variables) is written outside loading: every writer, from the panes, the API and the items
/// import, finds by id and replaces through here. Each write sets the list once, and not at all
/// when it leaves the list as it was.
template <class T> class CollectionEdits {
public:
    using List = std::vector<T>;
    using Get = const List& (AppState::*)() const;
    using Set = void (AppState::*)(List);
    /// Puts a list written by `put` or `putAll` in its proper order (triggers by their outline).
    using Arrange = std::function<List(List)>;
    static constexpr std::size_t atEnd = std::numeric_limits<std::size_t>::max();

    CollectionEdits(AppState& state, Get get, Set set, Arrange arrange = {})
        : m_state(state)
        , m_get(get)
        , m_set(set)
        , m_arrange(std::move(arrange))
    {
    }

    [[nodiscard]] std::optional<std::size_t> indexOf(const QUuid& id) const;
    [[nodiscard]] std::optional<T> find(const QUuid& id) const;
    /// Replaces the item with the same id where it stands, or inserts it at `at` (the end when
    /// past it). Answers whether the list changed.
    bool put(T item, std::size_t at = atEnd);
    /// Each item as `put` would, the new ones in their order from `at`; linear in the list and
    /// the items together.
    bool putAll(List items, std::size_t at = atEnd);
    /// Changes the item with the id in place. Answers whether an item had the id.
    bool edit(const QUuid& id, const std::function<void(T&)>& change);
    /// Takes the item with the id out; answers it.
    std::optional<T> remove(const QUuid& id);
    /// Moves the item with the id to the index `to` (the last place when past it). Answers
    /// whether it moved.
    bool move(const QUuid& id, std::size_t to);

protected:
    [[nodiscard]] const List& list() const { return (m_state.*m_get)(); }
    /// Sets the list when it differs from the state's.
    void publish(List updated);

    AppState& m_state;

private:
    Get m_get;
    Set m_set;
    Arrange m_arrange;
};

/// The edits of a list filed in folders (actions, triggers), which may also reshape the folders.
template <class T> class OutlineEdits : public CollectionEdits<T> {
public:
    using typename CollectionEdits<T>::List;
    using GetFolders = const QStringList& (AppState::*)() const;
    using SetFolders = void (AppState::*)(QStringList);

    OutlineEdits(AppState& state, typename CollectionEdits<T>::Get get, typename CollectionEdits<T>::Set set,
                 GetFolders getFolders, SetFolders setFolders, typename CollectionEdits<T>::Arrange arrange = {})
        : CollectionEdits<T>(state, get, set, std::move(arrange))
        , m_getFolders(getFolders)
        , m_setFolders(setFolders)
    {
    }

    /// Lets `change` rewrite the items and the folders together (a folder renamed, removed, an
    /// item duplicated or filed elsewhere), then sets the folders and the items, each when it
    /// changed; answers what `change` answers.
    template <class Change> auto reshape(Change&& change)
    {
        List items = this->list();
        QStringList folders = (this->m_state.*m_getFolders)();
        if constexpr (std::is_void_v<decltype(change(items, folders))>) {
            change(items, folders);
            publishOutline(std::move(items), std::move(folders));
        } else {
            auto result = change(items, folders);
            publishOutline(std::move(items), std::move(folders));
            return result;
        }
    }

private:
    void publishOutline(List items, QStringList folders);

    GetFolders m_getFolders;
    SetFolders m_setFolders;
};

using ActionEdits = OutlineEdits<Action>;
/// New and replaced triggers take their folder's place in the outline, the order they run in.
using TriggerEdits = OutlineEdits<Trigger>;
using AbbreviationEdits = CollectionEdits<Abbreviation>;
using ThemeEdits = CollectionEdits<CustomTheme>;

extern template class CollectionEdits<Action>;
extern template class CollectionEdits<Trigger>;
extern template class CollectionEdits<Abbreviation>;
extern template class CollectionEdits<CustomTheme>;
extern template class CollectionEdits<Entry>;
extern template class OutlineEdits<Action>;
extern template class OutlineEdits<Trigger>;

} // namespace qb
