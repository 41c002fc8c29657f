#include "items/ItemImportModel.h"

#include "models/ActionLibrary.h"
#include "models/Outline.h"
#include "items/ItemTicks.h"
#include "store/AppState.h"
#include "util/Text.h"

namespace qb {

ItemImportModel::ItemImportModel(ItemBundle bundle, QString filename, AppState& state, QObject* parent)
    : QObject(parent), m_bundle(std::move(bundle)), m_filename(std::move(filename)), m_state(state)
{
    for (const ItemRef& ref : refs()) {
        if (!problem(ref))
            m_selection.insert(ref);
    }
}

void ItemImportModel::setReplacesExisting(bool replaces)
{
    if (replaces == m_replacesExisting)
        return;
    m_replacesExisting = replaces;
    Q_EMIT replacesExistingChanged();
}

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
        if (text::isAllNumbers(ref.text))
            return u'$' + ref.text + QStringLiteral(" is how the search bar names the clipboard");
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

const Trigger* ItemImportModel::fileTrigger(const QUuid& id) const
{
    const auto found = std::find_if(m_bundle.triggers.cbegin(), m_bundle.triggers.cend(),
                                    [&](const Trigger& t) { return t.id == id; });
    return found == m_bundle.triggers.cend() ? nullptr : &*found;
}

bool ItemImportModel::isAlreadyHere(const ItemRef& ref) const
{
    switch (ref.category) {
    case ItemCategory::actions: {
        const auto& actions = m_state.actions();
        return std::any_of(actions.cbegin(), actions.cend(), [&](const Action& a) {
            return !a.isBuiltIn && text::canonicallyEqual(a.name, ref.text);
        });
    }
    case ItemCategory::triggers: {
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

qsizetype ItemImportModel::clashCount() const
{
    qsizetype count = 0;
    for (const ItemRef& ref : refs()) {
        if (!problem(ref) && isAlreadyHere(ref))
            ++count;
    }
    return count;
}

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

void ItemImportModel::setSelected(bool selected, const ItemRef& ref)
{
    if (problem(ref))
        return;
    itemTicks::setSelected(
        m_selection, selected, ref, m_bundle.triggers, [this] { return providedKeywords(); },
        [this](const QString& keyword) { return fileHasAction(keyword); });
    Q_EMIT selectionChanged();
}

namespace {

/// Brings a copy into the list: where the first item `same` finds stood, with that item's id,
/// when replacing; not at all when not; through `add` when nothing is found. Answers whether
/// it came in.
template <class T, class Same, class Add>
bool bringIn(std::vector<T>& list, T copy, bool replaces, Same same, Add add)
{
    const auto found = std::find_if(list.begin(), list.end(), same);
    if (found == list.end()) {
        add(list, std::move(copy));
        return true;
    }
    if (!replaces)
        return false;
    copy.id = found->id;
    *found = std::move(copy);
    return true;
}

template <class T> void append(std::vector<T>& list, T item) { list.push_back(std::move(item)); }

} // namespace

QString ItemImportModel::apply()
{
    std::map<ItemCategory, qsizetype> imported;
    qsizetype skipped = 0;
    auto count = [&](bool broughtIn, ItemCategory category) { broughtIn ? void(++imported[category]) : void(++skipped); };

    for (const Action& fileAction : m_bundle.actions) {
        if (!m_selection.contains(ItemRef::action(fileAction.name)))
            continue;
        Action copy = fileAction;
        copy.id = QUuid::createUuid();
        copy.isBuiltIn = false;
        if (LibraryFolders::isStandardLibraryPath(copy.folder))
            copy.folder.clear();
        std::vector<Action> actions = m_state.actions();
        const QString keyword = copy.name;
        const bool broughtIn = bringIn(
            actions, std::move(copy), m_replacesExisting,
            [&](const Action& a) { return !a.isBuiltIn && text::canonicallyEqual(a.name, keyword); },
            // New actions follow the user's own, before the shipped ones.
            [](std::vector<Action>& list, Action action) {
                list.insert(list.begin() + std::ptrdiff_t(actionLibrary::userActionCount(list)), std::move(action));
            });
        if (broughtIn)
            m_state.setActions(std::move(actions));
        count(broughtIn, ItemCategory::actions);
    }

    for (const Trigger& fileTrigger : m_bundle.triggers) {
        if (!m_selection.contains(ItemRef::trigger(fileTrigger.id)))
            continue;
        Trigger copy = fileTrigger;
        copy.id = QUuid::createUuid();
        for (TriggerCondition& condition : copy.conditions)
            condition.id = QUuid::createUuid();
        std::vector<Trigger> triggers = m_state.triggers();
        const bool broughtIn = bringIn(
            triggers, std::move(copy), m_replacesExisting,
            [&](const Trigger& t) { return text::canonicallyEqual(t.name, fileTrigger.name); }, append<Trigger>);
        if (broughtIn)
            m_state.setTriggers(std::move(triggers));
        count(broughtIn, ItemCategory::triggers);
    }
    // Each imported trigger joins the triggers of its folder.
    m_state.setTriggers(Outline<Trigger>::flattened(m_state.triggers(), m_state.triggerFolders()));

    for (const ItemBundle::Variable& variable : m_bundle.variables) {
        if (!m_selection.contains(ItemRef::variable(variable.name)))
            continue;
        // A variable is never replaced whole: the file's value becomes its newest one.
        const bool broughtIn = !named(m_state.variables(), variable.name) || m_replacesExisting;
        if (broughtIn && variable.list)
            m_state.variableEdits().setList(variable.name, ListValue{*variable.list}, importSource);
        else if (broughtIn)
            m_state.variableEdits().setVariable(variable.name, variable.value, importSource);
        count(broughtIn, ItemCategory::variables);
    }

    for (const Abbreviation& fileAbbreviation : m_bundle.abbreviations) {
        if (!m_selection.contains(ItemRef::abbreviation(fileAbbreviation.typed)))
            continue;
        Abbreviation copy = fileAbbreviation;
        copy.id = QUuid::createUuid();
        std::vector<Abbreviation> abbreviations = m_state.abbreviations();
        const bool broughtIn = bringIn(
            abbreviations, std::move(copy), m_replacesExisting,
            [&](const Abbreviation& a) { return text::canonicallyEqual(a.typed, fileAbbreviation.typed); },
            append<Abbreviation>);
        if (broughtIn)
            m_state.setAbbreviations(std::move(abbreviations));
        count(broughtIn, ItemCategory::abbreviations);
    }

    return summary(imported, skipped, m_replacesExisting);
}

QString ItemImportModel::summary(const std::map<ItemCategory, qsizetype>& imported, qsizetype skipped, bool)
{
    QStringList phrases;
    for (ItemCategory category : itemCategory::all) {
        const auto found = imported.find(category);
        if (found != imported.end() && found->second > 0)
            phrases.append(itemCategory::counted(category, found->second));
    }
    if (phrases.isEmpty()) {
        if (skipped <= 0)
            return QStringLiteral("Nothing was imported.");
        return QStringLiteral("Nothing was imported — all ") + QString::number(skipped) + QStringLiteral(" were already here.");
    }
    QString out = QStringLiteral("Imported ") + text::joinedWithAnd(phrases) + u'.';
    if (skipped == 1)
        out += QStringLiteral(" One was already here and was left as it was.");
    else if (skipped >= 2)
        out += u' ' + QString::number(skipped) + QStringLiteral(" were already here and were left as they were.");
    return out;
}

std::vector<ItemChecklist::Section> ItemImportModel::sections() const
{
    auto rowOf = [&](const ItemRef& ref, const QString& title, const QString& detail, const QString& folder) {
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
