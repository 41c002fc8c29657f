/*
 * Works on copies of the user's items taken from the app state at construction, so later edits to
 * that state change neither the list nor the ticks. Construction ticks each item for which
 * `problem` answers nothing; after that `setSelected` passes changes to the `itemTicks` rules and
 * signals them. `bundle` reads the ticks to build what is written, and `summary` words the notice
 * about it. `problem` is the shared gate: it decides the first ticks, filters later ones, and
 * marks rows as not selectable in `sections`. Those rows are built on the first request and then
 * kept.
 */
#include "items/ItemExportModel.h"

#include "items/ItemTicks.h"
#include "store/AppState.h"
#include "store/ConfigFile.h"
#include "util/EmbeddedName.h"
#include "util/Text.h"

#include <QFileInfo>

namespace qb {

// The copies are made in the initialiser list because the body reads them through `refs`.
ItemExportModel::ItemExportModel(const AppState& state, QObject* parent)
    : QObject(parent),
      m_actions(ConfigFile::userActions(state.actions())),
      m_triggers(state.triggers()),
      m_variables(state.variables()),
      m_abbreviations(state.abbreviations())
{
    // Ticks go straight into the set, with no signal, since nobody can be connected yet.
    for (const ItemRef& ref : refs()) {
        if (!problem(ref))
            m_selection.insert(ref);
    }
}

// Triggers are identified by id, the other kinds by their text. Two actions with one keyword
// therefore give equal refs and share a single tick.
std::vector<ItemRef> ItemExportModel::refs() const
{
    std::vector<ItemRef> out;
    for (const Action& action : m_actions)
        out.push_back(ItemRef::action(action.name));
    for (const Trigger& trigger : m_triggers)
        out.push_back(ItemRef::trigger(trigger.id));
    for (const Entry& variable : m_variables)
        out.push_back(ItemRef::variable(variable.name));
    for (const Abbreviation& abbreviation : m_abbreviations)
        out.push_back(ItemRef::abbreviation(abbreviation.typed));
    return out;
}

// Just two things bar an item: an action with an empty keyword, and a variable whose name marks it
// as secret. The test needs only the ref, so it works without looking the item up in the lists.
std::optional<QString> ItemExportModel::problem(const ItemRef& ref) const
{
    if (ref.category == ItemCategory::actions && ref.text.isEmpty())
        return QStringLiteral("No keyword");
    if (ref.category == ItemCategory::variables && Entry::isSecretName(ref.text))
        return secretNote;
    return std::nullopt;
}

// Goes through the ticks anew on each call, so the tick rules, which get it as a callback, see the
// keywords ticked at that moment.
KeywordSet ItemExportModel::selectedKeywords() const
{
    KeywordSet keywords;
    for (const ItemRef& ref : m_selection) {
        if (ref.category == ItemCategory::actions)
            keywords.insert(ref.text);
    }
    return keywords;
}

// Tells the tick rules which actions of a trigger can be ticked along with it. A keyword that is
// not in the copied list has no row here, so it answers false.
bool ItemExportModel::isUserKeyword(const QString& keyword) const
{
    return Action::named(m_actions, keyword) != nullptr;
}

ItemRefs ItemExportModel::setSelected(bool selected, const ItemRef& ref)
{
    return setSelected(selected, std::vector<ItemRef>{ref});
}

ItemRefs ItemExportModel::setSelected(bool selected, const std::vector<ItemRef>& refs)
{
    // Items with a problem are dropped before the rules see them. If none is left, the call ends
    // without a signal.
    const std::vector<ItemRef> allowed = itemTicks::tickable(refs, [this](const ItemRef& ref) { return problem(ref); });
    if (allowed.empty())
        return {};
    // Changes `m_selection` in place. The returned set can be larger than `allowed`, as ticking a
    // trigger also ticks the actions it runs.
    ItemRefs changed = itemTicks::setSelected(
        m_selection, selected, allowed, m_triggers, [this] { return selectedKeywords(); },
        [this](const QString& keyword) { return isUserKeyword(keyword); });
    // Sent once for the whole batch, and also when `changed` is empty.
    Q_EMIT selectionChanged();
    return changed;
}

// Counts the copied list, not the ticks: secrets are left out whatever the user picks.
qsizetype ItemExportModel::withheldSecrets() const
{
    return std::count_if(m_variables.cbegin(), m_variables.cend(), [](const Entry& v) { return v.isSecret(); });
}

// Walks the lists rather than the tick set, so the items are written in list order.
ItemBundle ItemExportModel::bundle() const
{
    ItemBundle bundle;
    KeywordSet taken;
    for (const Action& action : m_actions) {
        // Of several actions with one keyword, only the first travels.
        if (m_selection.contains(ItemRef::action(action.name)) && !taken.contains(action.name)) {
            // Needed because a tick belongs to a keyword, not to one action: with two actions
            // called "mail", the one tick matches both, and the second is passed over here.
            taken.insert(action.name);
            bundle.actions.push_back(action);
        }
    }
    for (const Trigger& trigger : m_triggers) {
        if (m_selection.contains(ItemRef::trigger(trigger.id)))
            bundle.triggers.push_back(trigger);
    }
    for (const Entry& variable : m_variables) {
        // Secrets are held back here as well as by the ticks, so a secret's value cannot reach the
        // bundle even if its ref were in the selection.
        if (!m_selection.contains(ItemRef::variable(variable.name)) || variable.isSecret())
            continue;
        // Only the current version is read, so earlier values stay out of the bundle. A list
        // variable carries its elements in addition to the plain value.
        const EntryVersion& now = variable.current();
        ItemBundle::Variable out{variable.name, now.value};
        if (now.list)
            out.list = now.list->elements;
        bundle.variables.push_back(std::move(out));
    }
    for (const Abbreviation& abbreviation : m_abbreviations) {
        if (m_selection.contains(ItemRef::abbreviation(abbreviation.typed)))
            bundle.abbreviations.push_back(abbreviation);
    }
    return bundle;
}

QString ItemExportModel::summary(const ItemBundle& bundle, const QString& path) const
{
    QStringList phrases;
    // Indexed by `int(category)` below, so the order of these four sizes must follow the values of
    // `ItemCategory`.
    const qsizetype sizes[] = {qsizetype(bundle.actions.size()), qsizetype(bundle.triggers.size()),
                               qsizetype(bundle.variables.size()), qsizetype(bundle.abbreviations.size())};
    for (ItemCategory category : itemCategory::all) {
        // Empty categories give no phrase: with 2 actions, no triggers and 1 variable, two phrases
        // are joined.
        if (const qsizetype size = sizes[int(category)]; size > 0)
            phrases.append(itemCategory::counted(category, size));
    }
    QString out = QStringLiteral("Exported ") + text::joinedWithAnd(phrases) + QStringLiteral(" to ") +
                  text::isolated(QFileInfo(path).fileName()) + u'.';
    // No secrets adds nothing, 1 adds " One secret was left out." and 3 adds " 3 secrets were left
    // out."
    if (const qsizetype secrets = withheldSecrets(); secrets != 0) {
        out += secrets == 1 ? QStringLiteral(" One secret was") : u' ' + QString::number(secrets) + QStringLiteral(" secrets were");
        out += QStringLiteral(" left out.");
    }
    return out;
}

QString ItemExportModel::suggestedFilename(const QDate& today)
{
    // A fixed pattern with the year first makes the files sort by date when sorted by name.
    return QStringLiteral("Quillbarrow Items ") + today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".json");
}

const ItemChecklist::SharedSections& ItemExportModel::sharedSections() const
{
    // Filled on first use from a const method, without a lock, which relies on the model staying
    // on one thread.
    if (!m_sections)
        m_sections = std::make_shared<const std::vector<ItemChecklist::Section>>(sections());
    return m_sections;
}

std::vector<ItemChecklist::Section> ItemExportModel::sections() const
{
    ItemChecklist::Section actions{ItemCategory::actions, {},
                                   QStringLiteral("The standard library is not listed: it ships with the app, so a trigger "
                                                  "naming one of its actions needs nothing packed beside it.")};
    for (const Action& action : m_actions) {
        const ItemRef ref = ItemRef::action(action.name);
        const auto note = problem(ref);
        // The note doubles as the switch: an action without a keyword gets "No keyword" and cannot
        // be ticked, any other gets no note and can. `id` is left to its default, taken from the
        // ref.
        actions.rows.push_back({ref, action.name, action.description, note, !note, action.folder});
    }
    ItemChecklist::Section triggers{ItemCategory::triggers, {}, std::nullopt};
    for (const Trigger& trigger : m_triggers)
        triggers.rows.push_back({ItemRef::trigger(trigger.id), trigger.name, triggerDetail(trigger), std::nullopt, true, trigger.folder});
    if (!m_triggers.empty())
        triggers.footnote = QStringLiteral("Ticking a trigger ticks the actions it runs — a trigger that arrived without "
                                           "them would fire and do nothing.");
    ItemChecklist::Section variables{ItemCategory::variables, {}, std::nullopt};
    for (const Entry& variable : m_variables) {
        const ItemRef ref = ItemRef::variable(variable.name);
        const auto note = problem(ref);
        const QString title = text::isolatedToken(variable.current().list ? u'@' : u'$', variable.name);
        // The preview of a secret is not even asked for, so its row shows no value. Variables have
        // no folder, hence the empty last field.
        variables.rows.push_back({ref, title, variable.isSecret() ? QString() : variable.preview(), note, !note, {}});
    }
    if (!m_variables.empty())
        variables.footnote = QStringLiteral("What a variable holds now travels; what it used to hold stays on this computer.");
    ItemChecklist::Section abbreviations{ItemCategory::abbreviations, {}, std::nullopt};
    for (const Abbreviation& abbreviation : m_abbreviations)
        abbreviations.rows.push_back({ItemRef::abbreviation(abbreviation.typed), abbreviation.typed,
                                      abbreviationDetail(abbreviation), std::nullopt, true, {}});
    return {actions, triggers, variables, abbreviations};
}

} // namespace qb
