/*
 * Decides which items of a bundle go into the app state, and merges them into it. Construction
 * selects the items without a problem; setSelected then changes the selection while keeping
 * triggers together with the file's actions they need, and apply copies what is selected into the
 * state. Clashes are looked up in the live state on each call rather than remembered, so the rows
 * from sections and the result of apply follow whatever the state holds at that moment.
 */
#include "share/ItemImportModel.h"

#include "models/ActionLibrary.h"
#include "models/Outline.h"
#include "store/AppState.h"
#include "util/Text.h"

namespace qb {

// The state is used by reference and must outlive the model.
ItemImportModel::ItemImportModel(ItemBundle bundle, QString filename, AppState& state, QObject* parent)
    : QObject(parent), m_bundle(std::move(bundle)), m_filename(std::move(filename)), m_state(state)
{
    for (const ItemRef& ref : refs()) {
        if (!problem(ref))
            m_selection.insert(ref);
    }
}

// The selection, the rows and clashCount do not depend on this choice; apply reads it when it
// runs.
void ItemImportModel::setReplacesExisting(bool replaces)
{
    if (replaces == m_replacesExisting)
        return;
    m_replacesExisting = replaces;
    Q_EMIT replacesExistingChanged();
}

// Triggers are referred to by the id they carry in the file, the other categories by their text.
// apply builds its refs the same way to look them up in the selection.
std::vector<ItemRef> ItemImportModel::refs() const
{
    std::vector<ItemRef> out;
    for (const Action& action : m_bundle.actions)
        out.push_back(ItemRef::action(action.name));
    for (const Trigger& trigger : m_bundle.triggers)
        out.push_back(ItemRef::trigger(trigger.id));
    for (const ItemBundle::Variable& variable : m_bundle.variables)
        out.push_back(ItemRef::variable(variable.name));
    for (const Abbreviation& abbreviation : m_bundle.abbreviations)
        out.push_back(ItemRef::abbreviation(abbreviation.typed));
    return out;
}

// A returned text is the reason the item cannot be imported; nullopt means it can be selected.
// Being in the state already is not a problem here, only a clash that isAlreadyHere reports.
std::optional<QString> ItemImportModel::problem(const ItemRef& ref) const
{
    switch (ref.category) {
    case ItemCategory::actions:
        if (ref.text.isEmpty())
            return QStringLiteral("No keyword — nothing could invoke it");
        break;
    case ItemCategory::triggers:
        break;
    case ItemCategory::variables:
        if (ref.text.isEmpty())
            return QStringLiteral("No name");
        // A variable named 1 is refused with "$1 is how the search bar names the clipboard".
        if (text::isAllNumbers(ref.text))
            return u'$' + ref.text + QStringLiteral(" is how the search bar names the clipboard");
        // apply does not test for secrets itself: it goes by the selection, and setSelected turns
        // away a ref that has a problem.
        if (Entry::isSecretName(ref.text))
            return QStringLiteral("A secret cannot be brought in from a file");
        break;
    case ItemCategory::abbreviations:
        if (ref.text.isEmpty())
            return QStringLiteral("Nothing to type");
        break;
    }
    return std::nullopt;
}

// The pointer leads into the bundle's own list, so it holds only as long as that list is
// unchanged; null when no trigger has the id.
const Trigger* ItemImportModel::fileTrigger(const QUuid& id) const
{
    const auto found = std::find_if(m_bundle.triggers.cbegin(), m_bundle.triggers.cend(),
                                    [&](const Trigger& t) { return t.id == id; });
    return found == m_bundle.triggers.cend() ? nullptr : &*found;
}

// Uses the same matching as apply, so that a row marked as already here is one apply would skip or
// replace. Change the two together.
bool ItemImportModel::isAlreadyHere(const ItemRef& ref) const
{
    switch (ref.category) {
    case ItemCategory::actions: {
        const auto& actions = m_state.actions();
        return std::any_of(actions.cbegin(), actions.cend(), [&](const Action& a) {
            // A built-in action is no clash: a file action with the same name is added beside it,
            // not put in its place.
            return !a.isBuiltIn && text::canonicallyEqual(a.name, ref.text);
        });
    }
    case ItemCategory::triggers: {
        // The ref holds only the file's id, which says nothing about the state, so the name is
        // fetched first. A file trigger "Morning" clashes with a "Morning" in the state whatever
        // their ids.
        const Trigger* trigger = fileTrigger(ref.id);
        if (!trigger)
            return false;
        const auto& triggers = m_state.triggers();
        return std::any_of(triggers.cbegin(), triggers.cend(),
                           [&](const Trigger& t) { return text::canonicallyEqual(t.name, trigger->name); });
    }
    case ItemCategory::variables:
        return named(m_state.variables(), ref.text) != nullptr;
    case ItemCategory::abbreviations: {
        const auto& abbreviations = m_state.abbreviations();
        return std::any_of(abbreviations.cbegin(), abbreviations.cend(),
                           [&](const Abbreviation& a) { return text::canonicallyEqual(a.typed, ref.text); });
    }
    }
    return false;
}

// Counts over the whole file, whether or not an item is selected.
qsizetype ItemImportModel::clashCount() const
{
    qsizetype count = 0;
    for (const ItemRef& ref : refs()) {
        if (!problem(ref) && isAlreadyHere(ref))
            ++count;
    }
    return count;
}

// Keywords a trigger could run after the import: those of the state's actions, built-in ones
// included, and those of the selected file actions. It reads the selection as it stands, so
// callers must change the selection before asking.
KeywordSet ItemImportModel::providedKeywords() const
{
    KeywordSet keywords;
    for (const Action& action : m_state.actions())
        keywords.insert(action.name);
    for (const ItemRef& ref : m_selection) {
        if (ref.category == ItemCategory::actions)
            keywords.insert(ref.text);
    }
    return keywords;
}

bool ItemImportModel::fileHasAction(const QString& keyword) const
{
    return Action::named(m_bundle.actions, keyword) != nullptr;
}

// A ref with a problem is ignored without a signal. Otherwise selectionChanged is emitted once,
// after the related triggers or actions have been adjusted too, even if the ref was already in the
// wanted state.
void ItemImportModel::setSelected(bool selected, const ItemRef& ref)
{
    if (problem(ref))
        return;
    if (!selected) {
        m_selection.remove(ref);
        // Must follow the removal above, since the keywords still provided are worked out from the
        // selection.
        if (ref.category == ItemCategory::actions)
            dropStrandedTriggers();
        Q_EMIT selectionChanged();
        return;
    }
    m_selection.insert(ref);
    if (ref.category == ItemCategory::triggers) {
        if (const Trigger* trigger = fileTrigger(ref.id)) {
            // Only keywords not yet provided pull in an action. For a trigger running "greet", the
            // file's "greet" is selected too, unless the state already has an action of that name.
            for (const QString& keyword : ItemBundle::unmetKeywords(*trigger, providedKeywords())) {
                if (fileHasAction(keyword))
                    m_selection.insert(ItemRef::action(keyword));
            }
        }
    }
    Q_EMIT selectionChanged();
}

void ItemImportModel::dropStrandedTriggers()
{
    // Computed once for the whole loop: only triggers are removed below, and they provide no
    // keywords.
    const KeywordSet provided = providedKeywords();
    for (const Trigger& trigger : m_bundle.triggers) {
        const ItemRef ref = ItemRef::trigger(trigger.id);
        if (!m_selection.contains(ref))
            continue;
        const QStringList unmet = ItemBundle::unmetKeywords(trigger, provided);
        // A trigger goes only if an action in the file would meet the need but is not selected. An
        // unmet keyword that the file has no action for does not remove it.
        if (std::any_of(unmet.cbegin(), unmet.cend(), [&](const QString& k) { return fileHasAction(k); }))
            m_selection.remove(ref);
    }
}

// Each item reads the state afresh and writes it back before the next, so a later item with the
// same name finds the one just added. The selection is left as it was, and every write announces
// the change, so three imported actions announce it three times.
QString ItemImportModel::apply()
{
    std::map<ItemCategory, qsizetype> imported;
    qsizetype skipped = 0;

    for (const Action& fileAction : m_bundle.actions) {
        if (!m_selection.contains(ItemRef::action(fileAction.name)))
            continue;
        Action copy = fileAction;
        // The file's id is not carried over; a replacement takes the existing action's id further
        // down.
        copy.id = QUuid::createUuid();
        // An imported action counts as the user's own whatever the file says, so a later import
        // can find and replace it.
        copy.isBuiltIn = false;
        if (AppState::isStandardLibraryPath(copy.folder))
            copy.folder.clear();
        std::vector<Action> actions = m_state.actions();
        const auto found = std::find_if(actions.begin(), actions.end(), [&](const Action& a) {
            return !a.isBuiltIn && text::canonicallyEqual(a.name, copy.name);
        });
        if (found != actions.end()) {
            if (!m_replacesExisting) {
                ++skipped;
                continue;
            }
            // Keeping the id and the place in the list means that what refers to the old action by
            // id now reaches the new one.
            copy.id = found->id;
            *found = std::move(copy);
        } else {
            // The count serves as an index, which relies on the user's actions standing first:
            // with three of them the copy goes in at index 3, ahead of the rest.
            actions.insert(actions.begin() + std::ptrdiff_t(actionLibrary::userActionCount(actions)), std::move(copy));
        }
        m_state.setActions(std::move(actions));
        ++imported[ItemCategory::actions];
    }

    for (const Trigger& fileTrigger : m_bundle.triggers) {
        if (!m_selection.contains(ItemRef::trigger(fileTrigger.id)))
            continue;
        Trigger copy = fileTrigger;
        copy.id = QUuid::createUuid();
        // Conditions have ids of their own, renewed so that importing the same file twice does not
        // repeat them.
        for (TriggerCondition& condition : copy.conditions)
            condition.id = QUuid::createUuid();
        std::vector<Trigger> triggers = m_state.triggers();
        const auto found = std::find_if(triggers.begin(), triggers.end(),
                                        [&](const Trigger& t) { return text::canonicallyEqual(t.name, copy.name); });
        if (found != triggers.end()) {
            if (!m_replacesExisting) {
                ++skipped;
                continue;
            }
            // As with actions, the replaced trigger's id and place are kept.
            copy.id = found->id;
            *found = std::move(copy);
        } else {
            triggers.push_back(std::move(copy));
        }
        m_state.setTriggers(std::move(triggers));
        ++imported[ItemCategory::triggers];
    }
    // Each imported trigger joins the triggers of its folder.
    m_state.setTriggers(Outline<Trigger>::flattened(m_state.triggers(), m_state.triggerFolders()));

    for (const ItemBundle::Variable& variable : m_bundle.variables) {
        if (!m_selection.contains(ItemRef::variable(variable.name)))
            continue;
        // Variables are not matched and overwritten in a copied list as the others are; the
        // setters below are handed the name and value.
        if (named(m_state.variables(), variable.name) && !m_replacesExisting) {
            ++skipped;
            continue;
        }
        // The presence of a list decides, not its length, so an empty list is still stored as a
        // list.
        if (variable.list)
            m_state.setList(variable.name, ListValue{*variable.list}, importSource);
        else
            m_state.setVariable(variable.name, variable.value, importSource);
        ++imported[ItemCategory::variables];
    }

    for (const Abbreviation& fileAbbreviation : m_bundle.abbreviations) {
        if (!m_selection.contains(ItemRef::abbreviation(fileAbbreviation.typed)))
            continue;
        Abbreviation copy = fileAbbreviation;
        copy.id = QUuid::createUuid();
        std::vector<Abbreviation> abbreviations = m_state.abbreviations();
        const auto found = std::find_if(abbreviations.begin(), abbreviations.end(), [&](const Abbreviation& a) {
            return text::canonicallyEqual(a.typed, copy.typed);
        });
        if (found != abbreviations.end()) {
            if (!m_replacesExisting) {
                ++skipped;
                continue;
            }
            // The existing id and place stay, with the file's contents in them.
            copy.id = found->id;
            *found = std::move(copy);
        } else {
            abbreviations.push_back(std::move(copy));
        }
        m_state.setAbbreviations(std::move(abbreviations));
        ++imported[ItemCategory::abbreviations];
    }

    return summary(imported, skipped, m_replacesExisting);
}

// Phrases follow the order of itemCategory::all, not the order of import. The last parameter is
// not used: in apply, skipped rises above zero only when existing items are not replaced.
QString ItemImportModel::summary(const std::map<ItemCategory, qsizetype>& imported, qsizetype skipped, bool)
{
    QStringList phrases;
    for (ItemCategory category : itemCategory::all) {
        const auto found = imported.find(category);
        if (found != imported.end() && found->second > 0)
            phrases.append(itemCategory::counted(category, found->second));
    }
    if (phrases.isEmpty()) {
        // Reached with nothing skipped when, for example, nothing was selected. With 3 skipped the
        // text below says that all 3 were already here.
        if (skipped <= 0)
            return QStringLiteral("Nothing was imported.");
        return QStringLiteral("Nothing was imported — all ") + QString::number(skipped) + QStringLiteral(" were already here.");
    }
    QString out = QStringLiteral("Imported ") + AppState::sentence(phrases) + u'.';
    if (skipped == 1)
        out += QStringLiteral(" One was already here and was left as it was.");
    else if (skipped >= 2)
        out += u' ' + QString::number(skipped) + QStringLiteral(" were already here and were left as they were.");
    return out;
}

// Gives a section for each category, in a fixed order, even when the file has no items for it.
std::vector<ItemChecklist::Section> ItemImportModel::sections() const
{
    auto rowOf = [&](const ItemRef& ref, const QString& title, const QString& detail, const QString& folder) {
        // A problem takes the note and makes the row unselectable. "Already here" is noted only on
        // rows without one, and those stay selectable.
        std::optional<QString> note = problem(ref);
        const bool selectable = !note;
        if (selectable && isAlreadyHere(ref))
            note = QStringLiteral("Already here");
        return ItemChecklist::Row{ref, title, detail, note, selectable, folder};
    };
    ItemChecklist::Section actions{ItemCategory::actions, {}, std::nullopt};
    for (const Action& action : m_bundle.actions)
        actions.rows.push_back(rowOf(ItemRef::action(action.name), action.name, action.description, action.folder));
    ItemChecklist::Section triggers{ItemCategory::triggers, {}, std::nullopt};
    for (const Trigger& trigger : m_bundle.triggers)
        triggers.rows.push_back(rowOf(ItemRef::trigger(trigger.id), trigger.name, triggerDetail(trigger), trigger.folder));
    if (!m_bundle.triggers.empty())
        triggers.footnote = QStringLiteral("Every action these run is either in this file or ships with the app — a "
                                           "file where one was not would have been refused.");
    ItemChecklist::Section variables{ItemCategory::variables, {}, std::nullopt};
    for (const ItemBundle::Variable& variable : m_bundle.variables) {
        const QString title = (variable.list ? u'@' : u'$') + variable.name;
        // Works on a copy, as replace changes the string in place. A value of two lines, a and b,
        // shows as "a ⏎ b", so the detail stays on one line.
        variables.rows.push_back(rowOf(ItemRef::variable(variable.name), title,
                                       QString(variable.value).replace(u'\n', QStringLiteral(" ⏎ ")), {}));
    }
    if (!m_bundle.variables.empty())
        variables.footnote = QStringLiteral("A variable that is already here keeps what it held in its own history.");
    ItemChecklist::Section abbreviations{ItemCategory::abbreviations, {}, std::nullopt};
    for (const Abbreviation& abbreviation : m_bundle.abbreviations)
        abbreviations.rows.push_back(rowOf(ItemRef::abbreviation(abbreviation.typed), abbreviation.typed,
                                           abbreviationDetail(abbreviation), {}));
    return {actions, triggers, variables, abbreviations};
}

} // namespace qb
