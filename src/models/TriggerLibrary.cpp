/*
 * Edits a trigger list in place, finding triggers by id and leaving the steps that are not special
 * to triggers to the shared LibraryEdits and Outline templates. Folder paths are compared by
 * canonical equality, and the edits that can break outline order finish by flattening the list
 * again.
 */
#include "models/TriggerLibrary.h"

#include "models/FolderPath.h"
#include "models/LibraryEdits.h"
#include "models/Outline.h"

namespace qb::triggerLibrary {

namespace {

using Edits = LibraryEdits<Trigger>;

// The predicate handed to the shared edits; it accepts every trigger, so none is left out.
bool anyTrigger(const Trigger&)
{
    return true;
}

} // namespace

void putInOutlineOrder(std::vector<Trigger>& triggers, const QStringList& folders)
{
    triggers = Outline<Trigger>::flattened(triggers, folders);
}

std::optional<Trigger> duplicate(const QUuid& id, std::vector<Trigger>& triggers)
{
    const std::optional<std::size_t> index = Edits::indexOf(triggers, id);
    if (!index)
        return std::nullopt;
    Trigger copy = triggers[*index];
    // The copy needs ids of its own, since the edits here look a trigger up by id.
    copy.id = QUuid::createUuid();
    for (TriggerCondition& condition : copy.conditions)
        condition.id = QUuid::createUuid();
    copy.name += QStringLiteral(" copy");
    triggers.insert(triggers.begin() + std::ptrdiff_t(*index + 1), copy);
    return copy;
}

void move(const QUuid& id, const QString& folder, std::vector<Trigger>& triggers)
{
    const std::optional<std::size_t> index = Edits::indexOf(triggers, id);
    const QString target = folderPath::tidied(folder);
    // A trigger already in the target folder keeps its place instead of moving behind its
    // siblings.
    if (!index || text::canonicallyEqual(triggers[*index].folder, target))
        return;
    Trigger trigger = triggers[*index];
    triggers.erase(triggers.begin() + std::ptrdiff_t(*index));
    trigger.folder = target;
    std::size_t at = triggers.size();
    // Searches backwards in the list as it is after the erase. With folders A, A, B, C, moving the
    // last trigger to A leaves A, A, B; the match at 1 gives position 2. Without a match the
    // trigger goes to the end.
    for (std::size_t i = triggers.size(); i-- > 0;) {
        if (text::canonicallyEqual(triggers[i].folder, target)) {
            at = i + 1;
            break;
        }
    }
    triggers.insert(triggers.begin() + std::ptrdiff_t(at), trigger);
    putInOutlineOrder(triggers);
}

std::optional<std::size_t> neighbour(const std::optional<QUuid>& id, int step, const std::vector<Trigger>& triggers)
{
    const std::optional<std::size_t> index = Edits::indexOf(triggers, id);
    if (!index)
        return std::nullopt;
    return Edits::neighbour(triggers, *index, step, anyTrigger);
}

void move(const std::optional<QUuid>& id, int step, std::vector<Trigger>& triggers)
{
    Edits::moveBy(triggers, id, step, anyTrigger);
}

QString addFolder(const QString& name, const QString& parent, const std::vector<Trigger>& triggers,
                  QStringList& folders)
{
    return Edits::addFolder(name, folderPath::tidied(parent), triggers, folders);
}

std::optional<QString> renameFolder(const QString& folder, const QString& newName, std::vector<Trigger>& triggers,
                                    QStringList& folders)
{
    return Edits::renameFolder(folder, newName, triggers, folders, anyTrigger);
}

void removeFolder(const QString& folder, std::vector<Trigger>& triggers, QStringList& folders)
{
    // Lifted triggers now belong to the parent, whose own triggers come before those of its
    // subfolders, so the old order may no longer hold.
    if (Edits::removeFolder(folder, triggers, folders, anyTrigger))
        putInOutlineOrder(triggers, folders);
}

} // namespace qb::triggerLibrary
