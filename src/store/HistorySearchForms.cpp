#include "store/HistorySearchForms.h"

#include "util/Text.h"
#include "util/Slices.h"
#include "util/TextFolding.h"

#include <QHash>

#include <algorithm>

namespace qb {

QString HistorySearchForms::searchText(const Entry& entry)
{
    if (entry.isSecret())
        return {};
    const EntryVersion& current = entry.current();
    if (!current.image)
        return current.value;
    QString label = current.image->label();
    if (current.image->text && !current.image->text->isEmpty())
        label += u'\n' + *current.image->text;
    return label;
}

bool HistorySearchForms::isCurrent(const Form& form, const Entry& entry)
{
    // The form holds on to the buffer it was made from, so a value that still shares it is the
    // same value; anything that changes a value makes a new buffer.
    const EntryVersion& current = entry.current();
    if (form.id != entry.id || form.secret != entry.isSecret() || form.image != current.image)
        return false;
    return current.image || form.secret || form.value.constData() == current.value.constData();
}

HistorySearchForms::Form HistorySearchForms::formOf(const Entry& entry)
{
    Form form{.id = entry.id, .value = entry.current().value, .image = entry.current().image, .secret = entry.isSecret()};
    const QString searched = searchText(entry);
    form.empty = searched.isEmpty();
    form.ascii = FoldedQuery::isPlainAscii(searched);
    form.searched = form.ascii ? searched : text::foldedForSearch(searched);
    return form;
}

void HistorySearchForms::update(const History& history, quint64 revision)
{
    // Every change of the history makes a new revision, so the same one needs no walk: at a
    // long history that walk alone costs more than the search.
    if (m_revision == revision && m_forms.size() == history.size())
        return;
    m_revision = revision;
    // A copy adds at the front and an edit or removal touches a few entries, so walking both
    // lists side by side finds nearly every form; the rest are looked up by id, or made anew.
    std::vector<Form> forms;
    forms.reserve(history.size());
    QHash<QUuid, size_t> byId;
    size_t old = 0;
    for (const Entry& entry : history) {
        Form* found = nullptr;
        if (old < m_forms.size() && isCurrent(m_forms[old], entry)) {
            found = &m_forms[old++];
        } else if (old + 1 < m_forms.size() && isCurrent(m_forms[old + 1], entry)) {
            old += 1;
            found = &m_forms[old++];
        } else {
            if (byId.isEmpty())
                for (size_t k = 0; k < m_forms.size(); ++k)
                    byId.insert(m_forms[k].id, k);
            if (const auto at = byId.constFind(entry.id); at != byId.cend() && isCurrent(m_forms[*at], entry))
                found = &m_forms[*at];
        }
        forms.push_back(found ? std::move(*found) : formOf(entry));
        if (found)
            found->id = QUuid();
    }
    m_forms = std::move(forms);
}

bool HistorySearchForms::contains(size_t position, const Query& query) const
{
    if (position >= m_forms.size())
        return false;
    const Form& form = m_forms[position];
    if (form.empty)
        return false;
    return query.isInFolded(form.searched, form.ascii);
}

std::vector<char> HistorySearchForms::containing(const std::vector<size_t>& positions, const Query& query) const
{
    // Below this many positions per thread a thread costs more than it saves.
    constexpr size_t perThread = 16384;
    constexpr size_t maxThreads = 4;
    std::vector<char> found(positions.size(), 0);
    slices::run(positions.size(), slices::countFor(positions.size(), perThread, maxThreads),
                [&](size_t, size_t from, size_t to) {
                    for (size_t k = from; k < to; ++k)
                        found[k] = contains(positions[k], query) ? 1 : 0;
                });
    return found;
}

} // namespace qb
