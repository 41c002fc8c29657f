#include "items/ItemChecklist.h"

#include "models/FolderPath.h"
#include "models/Outline.h"
#include "util/Fuzzy.h"
#include "util/EmbeddedName.h"
#include "util/Text.h"

namespace qb {

QString ItemChecklist::Line::id() const
{
    return isFolder ? QStringLiteral("folder:") + path : QStringLiteral("item:") + (row ? row->id : QString());
}

ItemChecklist::ItemChecklist(std::vector<Section> sections, IsOn isOn, SetOn setOn)
    : m_sections(std::move(sections)), m_isOn(std::move(isOn)), m_setOn(std::move(setOn))
{
}

QString ItemChecklist::trimmedQuery() const { return text::trimmedSpaces(m_query); }

QString ItemChecklist::foldKey(ItemCategory category, const QString& folder)
{
    const QString key = json::rawValue(category);
    return folder.isEmpty() ? key : key + u':' + folder;
}

void ItemChecklist::fold(const QString& key)
{
    if (isSearching())
        return;
    if (!m_folded.remove(key))
        m_folded.insert(key);
}

bool ItemChecklist::isOpen(ItemCategory category) const
{
    return isSearching() || !isFolded(foldKey(category));
}

QString ItemChecklist::pathText(const QString& folder) { return folderPath::displayed(folder); }

bool ItemChecklist::matches(const Row& row, const QString& query)
{
    if (fuzzy::match(query, row.title))
        return true;
    if (text::containsIgnoringCaseAndDiacritics(row.detail, query))
        return true;
    const QString path = pathText(row.folder);
    return !path.isEmpty() && text::containsIgnoringCaseAndDiacritics(path, query);
}

std::vector<ItemChecklist::Section> ItemChecklist::shown() const
{
    std::vector<Section> out;
    const QString query = trimmedQuery();
    for (const Section& section : m_sections) {
        if (query.isEmpty()) {
            if (!section.rows.empty())
                out.push_back(section);
            continue;
        }
        Section kept{section.category, {}, section.footnote};
        for (const Row& row : section.rows) {
            if (matches(row, query))
                kept.rows.push_back(row);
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
    if (isSearching()) {
        for (const Row& row : section.rows)
            out.push_back(Line{.path = {}, .depth = 0, .rows = {}, .row = row});
        return out;
    }
    using Tree = Outline<Row>;
    std::function<void(const std::vector<Tree::Node>&, int)> walk = [&](const std::vector<Tree::Node>& nodes, int depth) {
        for (const Tree::Node& node : nodes) {
            if (!node.isFolder()) {
                out.push_back(Line{.path = {}, .depth = depth, .rows = {}, .row = node.item()});
                continue;
            }
            const Tree::Folder& folder = node.folder();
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
        if (!row.isSelectable)
            continue;
        ++c.total;
        if (m_isOn(row.ref))
            ++c.ticked;
    }
    return c;
}

QString ItemChecklist::countText(const Count& count) const
{
    QString out = QString::number(count.ticked) + QStringLiteral(" of ") + QString::number(count.total);
    if (isSearching())
        out += QStringLiteral(" found");
    return out;
}

ItemRefs ItemChecklist::tickAll(const std::vector<Row>& rows, bool on)
{
    ItemRefs changed;
    for (const Row& row : rows) {
        if (row.isSelectable)
            changed.unite(m_setOn(row.ref, on));
    }
    return changed;
}

QString ItemChecklist::emptyText() const
{
    if (!isSearching())
        return QStringLiteral("There is nothing to list.");
    return QStringLiteral("Nothing here matches ") + text::quotedName(m_query) + QStringLiteral(".");
}

QString tickedSummary(qsizetype count, const QString& verb)
{
    if (count == 0)
        return QStringLiteral("Nothing ticked.");
    return QString::number(count) + (count == 1 ? QStringLiteral(" item to ") : QStringLiteral(" items to ")) + verb + u'.';
}

QString abbreviationDetail(const Abbreviation& abbreviation)
{
    if (abbreviation.kind == AbbreviationKind::pipeline) {
        const QString pipeline = text::trimmed(abbreviation.expansion);
        return pipeline.isEmpty() ? QStringLiteral("no pipeline yet") : pipeline;
    }
    if (abbreviation.expansion.isEmpty())
        return QStringLiteral("nothing yet");
    return QString(abbreviation.expansion).replace(u'\n', QStringLiteral("⏎ "));
}

QString triggerDetail(const Trigger& trigger) { return trigger.actionNames.join(QStringLiteral(" → ")); }

} // namespace qb
