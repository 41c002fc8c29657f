/*
 * Turns sections of tickable rows into what a checklist shows: filtered by a search, or laid out
 * as a tree of folders that can be folded. The sections are shared and immutable, and ticks are
 * not kept here: they are asked for and changed through the callbacks passed to the constructor.
 * shown filters the sections, lines flattens one of them into rows to draw, and count and the tick
 * methods work on the rows they are given. A search overrides folding without changing what is
 * folded.
 */
#include "items/ItemChecklist.h"

#include "models/FolderPath.h"
#include "models/Outline.h"
#include "util/Fuzzy.h"
#include "util/EmbeddedName.h"
#include "util/Text.h"

namespace qb {

// The prefixes keep a folder and a row apart even when the folder's path equals the row's id.
QString ItemChecklist::Line::id() const
{
    return isFolder ? QStringLiteral("folder:") + path : QStringLiteral("item:") + (row ? row->id : QString());
}

namespace {

// One shared empty list stands in for null, so m_sections always points at something and can be
// dereferenced without a check.
const ItemChecklist::SharedSections& noSections()
{
    static const ItemChecklist::SharedSections none = std::make_shared<const std::vector<ItemChecklist::Section>>();
    return none;
}

/// How many rows a walk takes between two looks at whether it was given up.
constexpr std::size_t rowsBetweenLooks = 4096;

} // namespace

ItemChecklist::ItemChecklist(std::vector<Section> sections, IsOn isOn, SetOn setOn, SetEveryOn setEveryOn)
    : ItemChecklist(std::make_shared<const std::vector<Section>>(std::move(sections)), std::move(isOn), std::move(setOn),
                    std::move(setEveryOn))
{
}

ItemChecklist::ItemChecklist(SharedSections sections, IsOn isOn, SetOn setOn, SetEveryOn setEveryOn)
    : m_sections(sections ? std::move(sections) : noSections()),
      m_isOn(std::move(isOn)),
      m_setOn(std::move(setOn)),
      m_setEveryOn(std::move(setEveryOn))
{
}

void ItemChecklist::setSections(SharedSections sections) { m_sections = sections ? std::move(sections) : noSections(); }

// Hands the list over and leaves the empty one behind, so the checklist can still be asked for its
// rows afterwards.
ItemChecklist::SharedSections ItemChecklist::releaseSections() { return std::exchange(m_sections, noSections()); }

QString ItemChecklist::trimmedQuery() const { return text::trimmedSpaces(m_query); }

// A category alone gives "actions"; a folder in it gives "actions:Mail". One set of keys can thus
// hold folded categories and folders together.
QString ItemChecklist::foldKey(ItemCategory category, const QString& folder)
{
    const QString key = json::rawValue(category);
    return folder.isEmpty() ? key : key + u':' + folder;
}

void ItemChecklist::fold(const QString& key)
{
    if (isSearching())
        return;
    // A toggle: remove tells whether the key was there, and if it was not, the key is added.
    if (!m_folded.remove(key))
        m_folded.insert(key);
}

bool ItemChecklist::isOpen(ItemCategory category) const
{
    return isSearching() || !isFolded(foldKey(category));
}

QString ItemChecklist::pathText(const QString& folder) { return folderPath::displayed(folder); }

// Prepares the query once for each kind of match, so that testing many rows does not repeat the
// work.
ItemChecklist::Search::Search(const QString& query) : m_query(query), m_fuzzy(query), m_folded(query) {}

bool ItemChecklist::Search::matches(const Row& row) const
{
    // The title is matched fuzzily; the detail and the displayed folder path must contain the
    // folded query.
    if (fuzzy::match(m_fuzzy, row.title))
        return true;
    if (m_folded.isIn(row.detail))
        return true;
    // A row at the top level has no path to find it by.
    return !row.folder.isEmpty() && m_folded.isIn(pathText(row.folder));
}

std::vector<ItemChecklist::Section> ItemChecklist::shown(const Stopped& stopped) const
{
    std::vector<Section> out;
    const QString query = trimmedQuery();
    // Without a query there is no Search, and sections that have rows are copied whole without
    // asking `stopped`.
    const std::optional<Search> search = query.isEmpty() ? std::nullopt : std::optional<Search>(std::in_place, query);
    for (const Section& section : *m_sections) {
        if (!search) {
            if (!section.rows.empty())
                out.push_back(section);
            continue;
        }
        Section kept{section.category, {}, section.footnote};
        for (std::size_t at = 0; at < section.rows.size(); ++at) {
            // Looks at rows 0, 4096, 8192 and so on, starting afresh in each section. Giving up
            // returns an empty list, which looks the same as no match, so the caller must know
            // that it stopped the walk.
            if (stopped && at % rowsBetweenLooks == 0 && stopped())
                return {};
            if (search->matches(section.rows[at]))
                kept.rows.push_back(section.rows[at]);
        }
        if (!kept.rows.empty())
            out.push_back(std::move(kept));
    }
    return out;
}

std::vector<ItemChecklist::Row> ItemChecklist::shownRows() const
{
    std::vector<Row> out;
    for (const Section& section : shown()) {
        for (const Row& row : section.rows) {
            if (row.isSelectable)
                out.push_back(row);
        }
    }
    return out;
}

std::vector<ItemChecklist::Line> ItemChecklist::lines(const Section& section) const
{
    std::vector<Line> out;
    // Results of a search are a flat list at depth 0, with no folder lines.
    if (isSearching()) {
        for (const Row& row : section.rows)
            out.push_back(Line{.path = {}, .depth = 0, .rows = {}, .row = row});
        return out;
    }
    using Tree = Outline<Row>;
    // A std::function because the walk calls itself for nested folders.
    std::function<void(const std::vector<Tree::Node>&, int)> walk = [&](const std::vector<Tree::Node>& nodes, int depth) {
        for (const Tree::Node& node : nodes) {
            if (!node.isFolder()) {
                out.push_back(Line{.path = {}, .depth = depth, .rows = {}, .row = node.item()});
                continue;
            }
            const Tree::Folder& folder = node.folder();
            // The folder's line comes before its contents and carries its rows, so they are at
            // hand even when it is folded. Only the walk into the children depends on folding: a
            // row in an open top-level folder has depth 1.
            out.push_back(Line{.isFolder = true, .path = folder.path, .depth = depth, .rows = folder.items()});
            if (!isFolded(foldKey(section.category, folder.path)))
                walk(folder.children, depth + 1);
        }
    };
    walk(Tree::nodes(section.rows, {}), 0);
    return out;
}

ItemChecklist::Count ItemChecklist::count(const std::vector<Row>& rows) const
{
    Count c;
    for (const Row& row : rows) {
        // Rows that cannot be ticked count in neither number: five rows, one of them not
        // selectable and two ticked, give "2 of 4".
        if (!row.isSelectable)
            continue;
        ++c.total;
        if (m_isOn(row.ref))
            ++c.ticked;
    }
    return c;
}

QString ItemChecklist::countText(const Count& count, bool searching)
{
    QString out = QString::number(count.ticked) + QStringLiteral(" of ") + QString::number(count.total);
    if (searching)
        out += QStringLiteral(" found");
    return out;
}

std::vector<ItemRef> ItemChecklist::selectableRefs(const std::vector<Row>& rows)
{
    std::vector<ItemRef> refs;
    refs.reserve(rows.size());
    for (const Row& row : rows) {
        if (row.isSelectable)
            refs.push_back(row.ref);
    }
    return refs;
}

ItemRefs ItemChecklist::tickAll(const std::vector<Row>& rows, bool on) { return setOn(selectableRefs(rows), on); }

ItemRefs ItemChecklist::setEveryOn(bool on)
{
    // When the owner supplied a callback for everything, it does the whole job and the sections
    // here are not walked.
    if (m_setEveryOn)
        return m_setEveryOn(on);
    // Taken from all the sections and not from shown(), so a search in progress does not narrow
    // what is ticked.
    std::vector<ItemRef> refs;
    for (const Section& section : *m_sections)
        for (const Row& row : section.rows)
            if (row.isSelectable)
                refs.push_back(row.ref);
    return setOn(refs, on);
}

QString ItemChecklist::emptyText() const
{
    if (!isSearching())
        return QStringLiteral("There is nothing to list.");
    return QStringLiteral("Nothing here matches ") + text::quotedName(m_query) + QStringLiteral(".");
}

// Gives "1 item to import." or "3 items to import." for the verb "import"; zero leaves the verb
// out.
QString tickedSummary(qsizetype count, const QString& verb)
{
    if (count == 0)
        return QStringLiteral("Nothing ticked.");
    return QString::number(count) + (count == 1 ? QStringLiteral(" item to ") : QStringLiteral(" items to ")) + verb + u'.';
}

QString abbreviationDetail(const Abbreviation& abbreviation)
{
    // A pipeline is trimmed, so one of blanks alone counts as not written yet. Other expansions
    // are shown with their blanks, and only a truly empty one reads "nothing yet".
    if (abbreviation.kind == AbbreviationKind::pipeline) {
        const QString pipeline = text::trimmed(abbreviation.expansion);
        return pipeline.isEmpty() ? QStringLiteral("no pipeline yet") : pipeline;
    }
    if (abbreviation.expansion.isEmpty())
        return QStringLiteral("nothing yet");
    // Works on a copy, since replace changes the string in place. Line breaks become a visible
    // mark: "a", a break and "b" show as "a⏎ b".
    return QString(abbreviation.expansion).replace(u'\n', QStringLiteral("⏎ "));
}

QString triggerDetail(const Trigger& trigger) { return trigger.actionNames.join(QStringLiteral(" → ")); }

} // namespace qb
