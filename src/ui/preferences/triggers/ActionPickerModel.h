#pragma once

#include "models/Action.h"
#include "models/Outline.h"

#include <QObject>
#include <QString>

#include <variant>
#include <vector>

namespace qb {

class AppState;

/// What the action picker shows and does, without widgets: the label of its button, and the
/// popup's browsing of the action folders, its search, its highlighted row and its keys. Reads
/// the state's actions and folders; writes nothing but the choice it announces. Main thread only.
class ActionPickerModel : public QObject {
    Q_OBJECT
public:
    /// One row of the popup's list: a folder to open, or an action to choose.
    struct Row {
        std::variant<Outline<Action>::Folder, Action> value;
        /// An action's own folder; empty for a folder row.
        QString path;

        [[nodiscard]] bool isFolder() const { return value.index() == 0; }
        [[nodiscard]] const Outline<Action>::Folder& folder() const { return std::get<0>(value); }
        [[nodiscard]] const Action& action() const { return std::get<1>(value); }
        /// "folder:" and the path, or "action:" and the keyword.
        [[nodiscard]] QString id() const;
        /// A folder's display name: the last component of its path.
        [[nodiscard]] QString folderName() const;
        /// The number of actions in a folder and all its subfolders.
        [[nodiscard]] int count() const;
    };

    ActionPickerModel(AppState& state, QString current, QObject* parent = nullptr);

    // --- the button ------------------------------------------------------------------------

    [[nodiscard]] const QString& current() const { return m_current; }
    /// The keyword the button names, as the caller holds it.
    void setCurrent(const QString& keyword);
    /// "keyword — description", the keyword alone, the unknown keyword itself, or
    /// "Choose an action…".
    [[nodiscard]] QString label() const;
    /// Whether no action has the current keyword (the label is then drawn in orange).
    [[nodiscard]] bool isMissing() const;

    // --- the popup -------------------------------------------------------------------------

    [[nodiscard]] bool isOpen() const { return m_isOpen; }
    /// Opens in the folder of the current action, with that action highlighted.
    void openPopup();
    /// Closed by the platform (a click elsewhere, Escape); nothing is reset until it opens again.
    void closePopup();

    [[nodiscard]] const QString& query() const { return m_query; }
    /// Every change of the query highlights the first row.
    void setQuery(const QString& query);
    [[nodiscard]] const QString& folder() const { return m_folder; }
    [[nodiscard]] int highlight() const { return m_highlight; }
    /// The pointer over a row highlights it.
    void setHighlight(int index);
    /// Whether the list is a search (the query as typed is not empty, spaces alone included).
    [[nodiscard]] bool isSearching() const { return !m_query.isEmpty(); }
    /// Whether the breadcrumb shows: browsing a folder below the top level.
    [[nodiscard]] bool showsBreadcrumb() const { return !m_folder.isEmpty() && m_query.isEmpty(); }
    /// The browsed folder's components joined by " ▸ ".
    [[nodiscard]] QString breadcrumb() const;
    /// What the list says when it has no rows.
    [[nodiscard]] QString emptyText() const;

    /// The rows of a folder for a query (a search over every action when the trimmed query is
    /// not empty).
    [[nodiscard]] std::vector<Row> rows(const QString& folder, const QString& query) const;
    /// The rows shown now.
    [[nodiscard]] std::vector<Row> rows() const { return rows(m_folder, m_query); }

    /// An action row chooses its keyword and closes the popup; a folder row opens the folder.
    void choose(const Row& row);
    /// Browses the folder, highlighting its first row.
    void open(const QString& path);
    /// Opens the parent of the browsed folder.
    void goUp();
    /// Moves the highlight by `delta` rows, clamped; answers false (ignored) when there are no rows.
    bool move(int delta);
    /// Return: chooses the highlighted row, when there is one.
    void chooseHighlighted();
    /// Left arrow: goes up when browsing below the top level with an empty query; answers false
    /// otherwise, so the field moves its caret.
    bool left();

Q_SIGNALS:
    /// An action was chosen; its keyword.
    void chosen(const QString& keyword);
    /// Anything shown changed.
    void changed();
    /// The search field should take the keyboard focus.
    void focusSearch();

private:
    AppState& m_state;
    QString m_current;
    bool m_isOpen = false;
    QString m_query;
    QString m_folder;
    int m_highlight = 0;
};


} // namespace qb
