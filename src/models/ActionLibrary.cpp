/*
 * Applies the user's edits to the action list and the folder list, in place. Generic work on
 * folders and neighbours goes to LibraryEdits, with isUserAction passed along as the test for what
 * may be touched; the functions here add the rules for shipped actions and their folder. Insertion
 * points come from userActionCount, which holds only while user actions precede shipped ones, so
 * each insertion has to preserve that order.
 */
#include "models/ActionLibrary.h"

#include "models/FolderPath.h"
#include "models/LibraryEdits.h"

namespace qb::actionLibrary {

namespace {

using Edits = LibraryEdits<Action>;

bool isUserAction(const Action& action)
{
    return !action.isBuiltIn;
}

bool bears(const std::vector<Action>& actions, const QString& keyword)
{
    return std::any_of(actions.cbegin(), actions.cend(), [&](const Action& a) { return a.name == keyword; });
}

} // namespace

bool isStandardLibraryPath(QStringView path)
{
    return folderPath::isDescendant(path, folderPath::standardLibrary);
}

QString uniqueKeyword(QStringView text, const std::vector<Action>& actions)
{
    // With "trim" and "trim-2" taken, "Trim" derives "trim", finds it and "trim-2" in use, and
    // returns "trim-3".
    const QString base = Action::derivedKeyword(text);
    QString keyword = base;
    for (int n = 2; bears(actions, keyword); ++n)
        keyword = base + QLatin1Char('-') + QString::number(n);
    return keyword;
}

std::size_t userActionCount(const std::vector<Action>& actions)
{
    // Finds the first shipped action rather than counting, so a user action placed after one would
    // be left out.
    return std::size_t(std::find_if(actions.cbegin(), actions.cend(), [](const Action& a) { return a.isBuiltIn; })
                       - actions.cbegin());
}

std::optional<Action> duplicate(const QUuid& id, std::vector<Action>& actions)
{
    const std::optional<std::size_t> index = Edits::indexOf(actions, id);
    if (!index)
        return std::nullopt;
    // Copied by value, because the insertion below may move the vector's elements.
    Action copy = actions[*index];
    copy.id = QUuid::createUuid();
    copy.isBuiltIn = false;
    // "trim" gives "trim-copy", and a second copy of it gives "trim-copy-2".
    copy.name = uniqueKeyword(QString(actions[*index].name + QStringLiteral("-copy")), actions);
    std::size_t at = *index + 1;
    // A shipped source sits in the shipped block under the library folder, so its copy goes to the
    // end of the user block, where it keeps the list's order.
    if (actions[*index].isBuiltIn) {
        copy.folder.clear();
        copy.enabled = true;
        at = userActionCount(actions);
    }
    actions.insert(actions.begin() + std::ptrdiff_t(at), copy);
    return copy;
}

void remove(const QUuid& id, std::vector<Action>& actions)
{
    const std::optional<std::size_t> index = Edits::indexOf(actions, id);
    if (index && isUserAction(actions[*index]))
        actions.erase(actions.begin() + std::ptrdiff_t(*index));
}

void move(const QUuid& id, const QString& folder, std::vector<Action>& actions)
{
    const std::optional<std::size_t> index = Edits::indexOf(actions, id);
    if (!index || !isUserAction(actions[*index]))
        return;
    const QString target = isStandardLibraryPath(folder) ? QString() : folderPath::tidied(folder);
    // Already filed there, so the action keeps its place instead of jumping behind the others in
    // the folder.
    if (text::canonicallyEqual(actions[*index].folder, target))
        return;
    Action action = actions[*index];
    actions.erase(actions.begin() + std::ptrdiff_t(*index));
    action.folder = target;
    // Counted after the erase, so the index fits the shortened list.
    std::size_t at = userActionCount(actions);
    // Walks the user actions backwards to the last one in the target folder. With folders A, B, C,
    // moving the third action to A leaves A, B; the match at index 0 sets the insertion point to
    // 1, between them. The i-- in the condition lets the unsigned index reach 0 without wrapping
    // inside the body.
    for (std::size_t i = at; i-- > 0;) {
        if (text::canonicallyEqual(actions[i].folder, target)) {
            at = i + 1;
            break;
        }
    }
    actions.insert(actions.begin() + std::ptrdiff_t(at), action);
}

std::optional<std::size_t> neighbour(const std::optional<QUuid>& id, int step, const std::vector<Action>& actions)
{
    const std::optional<std::size_t> index = Edits::indexOf(actions, id);
    if (!index || !isUserAction(actions[*index]))
        return std::nullopt;
    return Edits::neighbour(actions, *index, step, isUserAction);
}

void move(const std::optional<QUuid>& id, int step, std::vector<Action>& actions)
{
    Edits::moveBy(actions, id, step, isUserAction);
}

QString addFolder(const QString& name, const QString& parent, const std::vector<Action>& actions, QStringList& folders)
{
    // The parent is settled before the call, so LibraryEdits is not handed a library path to add
    // beneath.
    return Edits::addFolder(name, isStandardLibraryPath(parent) ? QString() : folderPath::tidied(parent), actions,
                            folders);
}

std::optional<QString> renameFolder(const QString& folder, const QString& newName, std::vector<Action>& actions,
                                    QStringList& folders)
{
    if (isStandardLibraryPath(folder))
        return std::nullopt;
    return Edits::renameFolder(folder, newName, actions, folders, isUserAction);
}

void removeFolder(const QString& folder, std::vector<Action>& actions, QStringList& folders)
{
    if (!isStandardLibraryPath(folder))
        Edits::removeFolder(folder, actions, folders, isUserAction);
}

} // namespace qb::actionLibrary
