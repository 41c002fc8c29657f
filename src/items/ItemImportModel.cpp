/*
 * Offers the items of a file for import, keeps the ticks on them, and writes the ticked ones into
 * the app state. `prepare` does the long work from the bundle and a plain list of names: it builds
 * the rows, counts the clashes and ticks whatever is not refused, and the constructor takes over
 * the result. Changes in the app state drop only the rows and the clash count, which are rebuilt
 * when next asked for; the ticks stay, because refusals depend on the file alone. `apply` compares
 * with the state as it is at that moment, matching by canonical text, and replaces or skips
 * matches according to `m_replacesExisting`.
 */
#include "items/ItemImportModel.h"

#include "models/ActionLibrary.h"
#include "items/ItemTicks.h"
#include "models/NameLength.h"
#include "store/AppState.h"
#include "util/EmbeddedName.h"
#include "util/Text.h"

#include <QHash>
#include <QSet>

#include <utility>

namespace qb {

namespace {
// Serves as a mark as well as a text: `clashes` finds the rows to count by comparing their note
// with it.
const QString alreadyHereNote = QStringLiteral("Already here");
}

// The names are gathered from the state first, so that `prepare` itself has no need of the state.
ItemImportModel::ItemImportModel(ItemBundle bundle, QString filename, AppState& state, QObject* parent)
    : ItemImportModel(prepare(std::move(bundle), namesHere(state)), std::move(filename), state, parent)
{
}

// `m_triggerRefusals` is computed from `m_bundle`, not from the moved-from `prepared.bundle`, so
// `m_bundle` must be declared before it in the class.
ItemImportModel::ItemImportModel(Prepared prepared, QString filename, AppState& state, QObject* parent)
    : QObject(parent),
      m_bundle(std::move(prepared.bundle)),
      m_filename(std::move(filename)),
      m_triggerRefusals(triggerRefusals(m_bundle)),
      m_sections(std::move(prepared.sections)),
      m_clashCount(prepared.clashCount),
      m_state(state),
      m_selectable(std::move(prepared.selectable)),
      m_selection(std::move(prepared.selection))
{
    // Keywords are stored in canonical form, the form `fileHasAction` looks them up in.
    m_fileKeywords.reserve(qsizetype(m_bundle.actions.size()));
    for (const Action& action : m_bundle.actions) {
        m_fileKeywords.insert(text::canonical(action.name));
        // Collects the actions that have a keyword but are refused, such as one whose keyword is
        // too long. `setEverySelected` needs them, as the rules may tick an action for its trigger
        // though its own row cannot be ticked.
        if (!action.name.isEmpty() && problem(ItemRef::action(action.name)))
            m_problemActions.insert(ItemRef::action(action.name));
    }
    // Any of the four lists can change which items are already here, so each of them drops the
    // cached rows.
    for (auto changed : {&AppState::actionsChanged, &AppState::triggersChanged, &AppState::variablesChanged,
                         &AppState::abbreviationsChanged})
        connect(&m_state, changed, this, &ItemImportModel::forgetSections);
}

// Rebuilds nothing itself, so a run of state changes costs one rebuild at the next request.
// Whoever still holds the old shared sections keeps them intact.
void ItemImportModel::forgetSections()
{
    m_sections.reset();
    m_clashCount.reset();
}

void ItemImportModel::setReplacesExisting(bool replaces)
{
    // Setting the same value again sends no signal. The choice touches neither rows nor ticks; it
    // takes effect in `apply`.
    if (replaces == m_replacesExisting)
        return;
    m_replacesExisting = replaces;
    Q_EMIT replacesExistingChanged();
}

// Triggers go by id and the rest by text, so items of the file with the same keyword or id yield
// equal refs and share one tick.
std::vector<ItemRef> ItemImportModel::refs(const ItemBundle& bundle)
{
    std::vector<ItemRef> out;
    for (const Action& action : bundle.actions)
        out.push_back(ItemRef::action(action.name));
    for (const Trigger& trigger : bundle.triggers)
        out.push_back(ItemRef::trigger(trigger.id));
    for (const ItemBundle::Variable& variable : bundle.variables)
        out.push_back(ItemRef::variable(variable.name));
    for (const Abbreviation& abbreviation : bundle.abbreviations)
        out.push_back(ItemRef::abbreviation(abbreviation.typed));
    return out;
}

// A trigger's ref carries its id and not its name, so overlong names are looked up here
// beforehand. If two triggers share an id and one name is too long, the entry under that id
// refuses both.
QHash<UuidKey, QString> ItemImportModel::triggerRefusals(const ItemBundle& bundle)
{
    QHash<UuidKey, QString> refusals;
    for (const Trigger& trigger : bundle.triggers)
        if (std::optional<QString> tooLong = nameLength::problem(trigger.name, QStringLiteral("name")))
            refusals.insert(UuidKey{trigger.id}, *tooLong);
    return refusals;
}

// The first reason that applies is the one shown, so the empty text is tested before the finer
// rules. Nothing here reads the app state, which is why a change there cannot make a ticked item
// refused.
std::optional<QString> ItemImportModel::refusal(const ItemRef& ref, const QHash<UuidKey, QString>& triggerRefusals)
{
    switch (ref.category) {
    case ItemCategory::actions:
        if (ref.text.isEmpty())
            return QStringLiteral("No keyword — nothing could invoke it");
        if (std::optional<QString> tooLong = nameLength::problem(ref.text, QStringLiteral("keyword")))
            return tooLong;
        break;
    case ItemCategory::triggers:
        if (const auto found = triggerRefusals.constFind(UuidKey{ref.id}); found != triggerRefusals.cend())
            return *found;
        break;
    case ItemCategory::variables:
        if (ref.text.isEmpty())
            return QStringLiteral("No name");
        // A variable named "12" is turned away because $12 already means something in the search
        // bar.
        if (text::isAllNumbers(ref.text))
            return text::isolatedToken(u'$', ref.text) + QStringLiteral(" is how the search bar names the clipboard");
        if (std::optional<QString> tooLong = nameLength::problem(ref.text, QStringLiteral("name")))
            return tooLong;
        if (Entry::isSecretName(ref.text))
            return QStringLiteral("A secret cannot be brought in from a file");
        break;
    case ItemCategory::abbreviations:
        if (ref.text.isEmpty())
            return QStringLiteral("Nothing to type");
        if (std::optional<QString> tooLong = nameLength::problem(ref.text, QStringLiteral("typed text")))
            return tooLong;
        break;
    }
    return std::nullopt;
}

/// What the state holds, by the canonical texts items are matched by, gathered once so that
/// asking about every item of a long file stays linear.
class ItemImportModel::AlreadyHere {
public:
    // Both the names here and the texts asked about later go through `text::canonical`, so two
    // encodings of the same letters count as one name.
    AlreadyHere(const Names& here, const ItemBundle& bundle)
    {
        for (const auto& [category, names] : {std::pair(ItemCategory::actions, &here.actions),
                                              std::pair(ItemCategory::triggers, &here.triggers),
                                              std::pair(ItemCategory::variables, &here.variables),
                                              std::pair(ItemCategory::abbreviations, &here.abbreviations)}) {
            QSet<QString>& texts = m_texts[category];
            for (const QString& name : *names)
                texts.insert(text::canonical(name));
        }
        // With two triggers under one id, the first name is kept, and `contains` answers for that
        // one.
        for (const Trigger& trigger : bundle.triggers)
            if (!m_fileTriggerNames.contains(UuidKey{trigger.id}))
                m_fileTriggerNames.insert(UuidKey{trigger.id}, trigger.name);
    }

    /// Whether the state has a trigger of that name: each trigger of a file is already here by
    /// its own name, also where two of them share an id, as the import then finds it.
    [[nodiscard]] bool hasTrigger(const QString& name) const
    {
        const auto texts = m_texts.find(ItemCategory::triggers);
        return texts != m_texts.end() && texts->second.contains(text::canonical(name));
    }

    // A trigger's ref is first turned into the name it has in the file, because triggers are
    // matched by name; an id the file does not have answers false. The other kinds are matched by
    // the ref's own text.
    [[nodiscard]] bool contains(const ItemRef& ref) const
    {
        const QString* text = &ref.text;
        if (ref.category == ItemCategory::triggers) {
            const auto name = m_fileTriggerNames.constFind(UuidKey{ref.id});
            if (name == m_fileTriggerNames.cend())
                return false;
            text = &*name;
        }
        const auto texts = m_texts.find(ref.category);
        return texts != m_texts.end() && texts->second.contains(text::canonical(*text));
    }

private:
    // Canonical texts of the items in the state, one set for each category.
    std::map<ItemCategory, QSet<QString>> m_texts;
    // Names as the file spells them; they are made canonical when looked up.
    QHash<UuidKey, QString> m_fileTriggerNames;
};

// Shipped actions are left out, so a file's action with the keyword of a shipped one is not marked
// as already here. `apply` follows the same rule when it looks for matches.
ItemImportModel::Names ItemImportModel::namesHere(const AppState& state)
{
    Names names;
    for (const Action& action : state.actions())
        if (!action.isBuiltIn)
            names.actions.append(action.name);
    for (const Trigger& trigger : state.triggers())
        names.triggers.append(trigger.name);
    for (const Entry& variable : state.variables())
        names.variables.append(variable.name);
    for (const Abbreviation& abbreviation : state.abbreviations())
        names.abbreviations.append(abbreviation.typed);
    return names;
}

// Everything that reads the bundle has to come before it is moved into the result at the end.
ItemImportModel::Prepared ItemImportModel::prepare(ItemBundle bundle, const Names& names)
{
    const AlreadyHere here(names, bundle);
    Prepared prepared;
    prepared.sections = std::make_shared<const std::vector<ItemChecklist::Section>>(makeSections(bundle, here));
    prepared.clashCount = clashes(*prepared.sections);
    const QHash<UuidKey, QString> refusals = triggerRefusals(bundle);
    // Equal refs fall together in the set, so the selection can be smaller than the number of
    // rows.
    for (const ItemRef& ref : refs(bundle)) {
        if (!refusal(ref, refusals))
            prepared.selection.insert(ref);
    }
    // A copy of its own, made here: ticks sharing it would copy it at the first change.
    prepared.selectable = prepared.selection;
    prepared.selectable.detach();
    prepared.bundle = std::move(bundle);
    return prepared;
}

// Hands over the large parts and leaves the model empty but usable: with no bundle, the next
// request for sections builds four without rows.
ItemImportModel::Prepared ItemImportModel::release()
{
    Prepared out;
    out.bundle = std::exchange(m_bundle, {});
    out.sections = std::exchange(m_sections, {});
    out.selection = std::exchange(m_selection, {});
    out.selectable = std::exchange(m_selectable, {});
    m_fileKeywords.clear();
    m_problemActions.clear();
    // An empty set, not an unset one: with nothing ticked, it is known that no tick lies outside
    // the selectable items.
    m_outside.emplace();
    m_clashCount.reset();
    return out;
}

// Gathers the names of the whole state for a single answer. For many items, build one
// `AlreadyHere` and ask it repeatedly, as `makeSections` does.
bool ItemImportModel::isAlreadyHere(const ItemRef& ref) const
{
    return AlreadyHere(namesHere(m_state), m_bundle).contains(ref);
}

// A refused item that is also here carries its refusal as the note, so it is not counted.
qsizetype ItemImportModel::clashes(const std::vector<ItemChecklist::Section>& sections)
{
    // Counted off the rows, so the footer's count is the rows marked "Already here".
    qsizetype count = 0;
    for (const auto& section : sections)
        for (const ItemChecklist::Row& row : section.rows)
            count += row.isSelectable && row.note == alreadyHereNote ? 1 : 0;
    return count;
}

qsizetype ItemImportModel::clashCount() const
{
    // Counted again only after a state change or `release` has cleared it.
    if (!m_clashCount)
        m_clashCount = clashes(sections());
    return *m_clashCount;
}

// Keywords a trigger can rely on after the import: all actions in the state, shipped ones
// included, plus the ticked ones of the file. With "mail" in the state and "note" ticked in the
// file, both are provided.
KeywordSet ItemImportModel::providedKeywords() const
{
    KeywordSet keywords;
    for (const Action& action : m_state.actions())
        keywords.insert(action.name);
    // Only the file's actions can be ticked: asking after each is cheaper than going through
    // every tick of a long file.
    for (const Action& action : m_bundle.actions) {
        if (m_selection.contains(ItemRef::action(action.name)))
            keywords.insert(action.name);
    }
    return keywords;
}

bool ItemImportModel::fileHasAction(const QString& keyword) const
{
    return m_fileKeywords.contains(text::canonical(keyword));
}

ItemRefs ItemImportModel::setSelected(bool selected, const ItemRef& ref)
{
    return setSelected(selected, std::vector<ItemRef>{ref});
}

ItemRefs ItemImportModel::setSelected(bool selected, const std::vector<ItemRef>& refs)
{
    // Refused items are dropped first; if nothing remains, neither the ticks change nor a signal
    // goes out.
    const std::vector<ItemRef> allowed = itemTicks::tickable(refs, [this](const ItemRef& ref) { return problem(ref); });
    if (allowed.empty())
        return {};
    ItemRefs changed = itemTicks::setSelected(
        m_selection, selected, allowed, m_bundle.triggers, [this] { return providedKeywords(); },
        [this](const QString& keyword) { return fileHasAction(keyword); });
    // Looking up a long scope's ticks would cost as much again: an "All" or "None" of every
    // item then looks through the ticks instead.
    constexpr qsizetype lookedUpAtMost = 4096;
    // Unset means "not known", which makes `setEverySelected` pass a null pointer. A change of
    // 4096 refs is still looked up one by one; 4097 drops the set.
    if (selected && m_outside && changed.size() > lookedUpAtMost)
        m_outside.reset();
    // Records ticks the rules set on items that are not selectable themselves. Unticking removes
    // nothing here, so the set may name items no longer ticked; it must not miss one that is.
    if (selected && m_outside)
        for (const ItemRef& ref : std::as_const(changed))
            if (!m_selectable.contains(ref))
                m_outside->insert(ref);
    Q_EMIT selectionChanged();
    return changed;
}

// Works on the whole selectable set, so no list of refs has to be built or tested for problems.
// `m_outside` tells the rules which further ticks to consider without going through the selection.
ItemRefs ItemImportModel::setEverySelected(bool selected)
{
    if (m_selectable.isEmpty())
        return {};
    ItemRefs changed = itemTicks::setEvery(
        m_selection, selected, m_selectable, m_bundle.triggers, [this] { return providedKeywords(); },
        [this](const QString& keyword) { return fileHasAction(keyword); }, m_outside ? &*m_outside : nullptr);
    // What is still ticked after a "None" becomes the new set, which also makes it known again
    // after a large change dropped it.
    if (!selected)
        m_outside = m_selection;
    else if (m_outside)
        m_outside->unite(m_problemActions);
    Q_EMIT selectionChanged();
    return changed;
}

namespace {

/// Gathers the copies to put into a list, each matched by its text under canonical equivalence
/// against what the list held and what came in before it: a match is replaced, taking its id,
/// when replacing, and left alone when not; a copy without a match is new. One index for the
/// whole import keeps a file of any size linear.
template <class T> class Merge {
public:
    /// `key` gives an item's text, or nothing for an item no copy may match.
    template <class Key> Merge(const std::vector<T>& list, Key key) : m_list(list)
    {
        // Items for which `key` gives nothing stay out of the index, so no copy can match or
        // replace them.
        for (std::size_t i = 0; i < list.size(); ++i)
            if (const std::optional<QString> text = key(list[i])) {
                // The first one found is the one a copy meets.
                const QString canonical = text::canonical(*text);
                // If the list already holds two items with one text, the earlier one stays in the
                // index and is the one replaced.
                if (!m_index.contains(canonical))
                    m_index.insert(canonical, Place{false, i});
            }
    }

    /// Answers whether the copy came in.
    bool bringIn(T copy, const QString& key, bool replaces)
    {
        // Three outcomes: no match queues the copy as new, a match without replacing leaves
        // everything alone, and a match with replacing lets the copy take over the id. The index
        // also covers copies queued earlier, so repeats within the file follow the same rule as
        // items already here.
        const QString canonical = text::canonical(key);
        const auto found = m_index.constFind(canonical);
        if (found == m_index.cend()) {
            // The size is read before the push, which makes it the position the copy is about to
            // get.
            m_index.insert(canonical, Place{true, m_puts.size()});
            m_puts.push_back(std::move(copy));
            return true;
        }
        if (!replaces)
            return false;
        if (found->isPut) {
            // The id is taken from the queued item before that is overwritten. Example: the list
            // holds "mail" and the file has it twice; the first copy takes the id from the list,
            // the second takes it from the first, and one put remains, with the second's content.
            copy.id = m_puts[found->position].id;
            m_puts[found->position] = std::move(copy);
        } else {
            // The id must be read through `found` before the insert below, which overwrites the
            // entry it points to. From then on the text leads to the queued copy instead of the
            // list item.
            copy.id = m_list[found->position].id;
            m_index.insert(canonical, Place{true, m_puts.size()});
            m_puts.push_back(std::move(copy));
        }
        return true;
    }

    /// What to put into the list by id: the replacements with the ids they replace, the new
    /// copies in the order they came.
    [[nodiscard]] std::vector<T> takePuts() { return std::move(m_puts); }

private:
    // `isPut` says which vector `position` counts in: `m_puts` when true, `m_list` when false.
    // Positions stay valid while `m_puts` grows, where pointers would not.
    struct Place {
        bool isPut = false;
        std::size_t position = 0;
    };
    // Held by reference, so the list must not change until the last `bringIn`; `apply` writes to
    // the state only after its loop.
    const std::vector<T>& m_list;
    std::vector<T> m_puts;
    QHash<QString, Place> m_index;
};

} // namespace

// Handles the four kinds in turn, each with the same steps: pick the ticked items, match them
// against the current state, write the result in one call. The ticks and the bundle are left as
// they are.
QString ItemImportModel::apply()
{
    std::map<ItemCategory, qsizetype> imported;
    qsizetype skipped = 0;
    // An item left alone counts as skipped whatever its kind, while those brought in are counted
    // by category for the summary.
    auto count = [&](bool broughtIn, ItemCategory category) { broughtIn ? void(++imported[category]) : void(++skipped); };

    // Each list is written once: a write per item costs the whole list every time, and each
    // is heard by every view of it.
    {
        // A shipped action gives no key, so a file's action with the same keyword is added as the
        // user's own instead of replacing it.
        Merge<Action> merge(m_state.actions(), [](const Action& a) -> std::optional<QString> {
            return a.isBuiltIn ? std::nullopt : std::optional(a.name);
        });
        for (const Action& fileAction : m_bundle.actions) {
            if (!m_selection.contains(ItemRef::action(fileAction.name)))
                continue;
            Action copy = fileAction;
            // Ids from the file are not kept, so a copy cannot collide with an item here by id. If
            // it replaces something, `bringIn` swaps this id for the replaced one.
            copy.id = QUuid::createUuid();
            copy.isBuiltIn = false;
            // An action from a file becomes the user's own, so it may not stay in a standard
            // library folder; it moves to the top level.
            if (LibraryFolders::isStandardLibraryPath(copy.folder))
                copy.folder.clear();
            count(merge.bringIn(std::move(copy), fileAction.name, m_replacesExisting), ItemCategory::actions);
        }
        // New actions follow the user's own, before the shipped ones.
        m_state.actionEdits().putAll(merge.takePuts(), actionLibrary::userActionCount(m_state.actions()));
    }

    {
        Merge<Trigger> merge(m_state.triggers(), [](const Trigger& t) -> std::optional<QString> { return t.name; });
        for (const Trigger& fileTrigger : m_bundle.triggers) {
            if (!m_selection.contains(ItemRef::trigger(fileTrigger.id)))
                continue;
            Trigger copy = fileTrigger;
            copy.id = QUuid::createUuid();
            // Conditions have ids of their own and need new ones too; `bringIn` carries over only
            // the trigger's id.
            for (TriggerCondition& condition : copy.conditions)
                condition.id = QUuid::createUuid();
            count(merge.bringIn(std::move(copy), fileTrigger.name, m_replacesExisting), ItemCategory::triggers);
        }
        // Each imported trigger joins the triggers of its folder.
        m_state.triggerEdits().putAll(merge.takePuts());
    }

    // Variables are written by name and not by id, so they need no `Merge`, just a set of the
    // names seen.
    std::vector<VariableEdits::Write> writes;
    {
        QSet<QString> here;
        for (const Entry& variable : m_state.variables())
            here.insert(text::canonical(variable.name));
        for (const ItemBundle::Variable& variable : m_bundle.variables) {
            if (!m_selection.contains(ItemRef::variable(variable.name)))
                continue;
            // A variable is never replaced whole: the file's value becomes its newest one.
            const QString canonical = text::canonical(variable.name);
            const bool broughtIn = !here.contains(canonical) || m_replacesExisting;
            // Added whether or not it came in, so a repeated name in the file meets the first.
            // With "x" twice in the file and none here, the second is skipped when not replacing;
            // when replacing, both are written, in file order.
            here.insert(canonical);
            // For a list variable the plain value is left empty and the elements are passed as the
            // list.
            if (broughtIn && variable.list)
                writes.push_back({variable.name, {}, ListValue{*variable.list}});
            else if (broughtIn)
                writes.push_back({variable.name, variable.value});
            count(broughtIn, ItemCategory::variables);
        }
    }
    m_state.variableEdits().setAll(writes, importSource);

    {
        Merge<Abbreviation> merge(m_state.abbreviations(),
                                  [](const Abbreviation& a) -> std::optional<QString> { return a.typed; });
        for (const Abbreviation& fileAbbreviation : m_bundle.abbreviations) {
            if (!m_selection.contains(ItemRef::abbreviation(fileAbbreviation.typed)))
                continue;
            Abbreviation copy = fileAbbreviation;
            copy.id = QUuid::createUuid();
            count(merge.bringIn(std::move(copy), fileAbbreviation.typed, m_replacesExisting),
                  ItemCategory::abbreviations);
        }
        m_state.abbreviationEdits().putAll(merge.takePuts());
    }

    return summary(imported, skipped, m_replacesExisting);
}

// Categories appear in the order of `itemCategory::all`, and those with nothing brought in are
// left out. For 2 actions in and 3 items skipped, a sentence about the actions is followed by " 3
// were already here and were left as they were."
QString ItemImportModel::summary(const std::map<ItemCategory, qsizetype>& imported, qsizetype skipped, bool)
{
    QStringList phrases;
    for (ItemCategory category : itemCategory::all) {
        const auto found = imported.find(category);
        if (found != imported.end() && found->second > 0)
            phrases.append(itemCategory::counted(category, found->second));
    }
    if (phrases.isEmpty()) {
        // Nothing came in and nothing was skipped, which is the case when no item was ticked.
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

const ItemChecklist::SharedSections& ItemImportModel::sharedSections() const
{
    // Empty after a state change or `release`; the names are then read from the state again, so
    // the marks match what it holds now.
    if (!m_sections)
        m_sections = std::make_shared<const std::vector<ItemChecklist::Section>>(
            makeSections(m_bundle, AlreadyHere(namesHere(m_state), m_bundle)));
    return m_sections;
}

// Static, and given the names through `here`, so that `prepare` can call it before a model exists.
std::vector<ItemChecklist::Section> ItemImportModel::makeSections(const ItemBundle& bundle, const AlreadyHere& here)
{
    const QHash<UuidKey, QString> refusals = triggerRefusals(bundle);
    auto rowOf = [&](const ItemRef& ref, const QString& title, const QString& detail, const QString& folder,
                     std::optional<bool> isHere = std::nullopt) {
        // A refusal takes precedence: an item that is refused and also here shows the reason and
        // cannot be ticked. An item that is merely here stays selectable, since the import may
        // replace it.
        std::optional<QString> note = refusal(ref, refusals);
        const bool selectable = !note;
        if (selectable && isHere.value_or(here.contains(ref)))
            note = alreadyHereNote;
        return ItemChecklist::Row{ref, title, detail, note, selectable, folder};
    };
    ItemChecklist::Section actions{ItemCategory::actions, {}, std::nullopt};
    for (const Action& action : bundle.actions)
        actions.rows.push_back(rowOf(ItemRef::action(action.name), action.name, action.description, action.folder));
    ItemChecklist::Section triggers{ItemCategory::triggers, {}, std::nullopt};
    // Passes its own answer, because `contains` would go by id. If "A" and "B" share an id and
    // only "B" is here, the id leads to "A", while asking by name marks the row of "B".
    for (const Trigger& trigger : bundle.triggers)
        triggers.rows.push_back(rowOf(ItemRef::trigger(trigger.id), trigger.name, triggerDetail(trigger), trigger.folder,
                                      here.hasTrigger(trigger.name)));
    if (!bundle.triggers.empty())
        triggers.footnote = QStringLiteral("Every action these run is either in this file or ships with the app — a "
                                           "file where one was not would have been refused.");
    ItemChecklist::Section variables{ItemCategory::variables, {}, std::nullopt};
    for (const ItemBundle::Variable& variable : bundle.variables) {
        const QString title = text::isolatedToken(variable.list ? u'@' : u'$', variable.name);
        // Works on a copy in which each line break becomes a visible sign, so the value shown
        // stays on one line and the one to be imported is unchanged.
        variables.rows.push_back(rowOf(ItemRef::variable(variable.name), title,
                                       QString(variable.value).replace(u'\n', QStringLiteral(" ⏎ ")), {}));
    }
    if (!bundle.variables.empty())
        variables.footnote = QStringLiteral("A variable that is already here keeps what it held in its own history.");
    ItemChecklist::Section abbreviations{ItemCategory::abbreviations, {}, std::nullopt};
    for (const Abbreviation& abbreviation : bundle.abbreviations)
        abbreviations.rows.push_back(rowOf(ItemRef::abbreviation(abbreviation.typed), abbreviation.typed,
                                           abbreviationDetail(abbreviation), {}));
    return {actions, triggers, variables, abbreviations};
}

} // namespace qb
