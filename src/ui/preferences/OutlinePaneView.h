#pragma once

#include "ui/preferences/OutlinePaneModel.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace qb {

class OutlineListView;

/// The editor of a selected folder: its name and "Rename…", where it sits and the menu that
/// moves it, what it holds, and "Delete Folder".
class OutlineFolderEditor : public QWidget {
    Q_OBJECT
public:
    OutlineFolderEditor(OutlinePaneModel& pane, QString path, QWidget* parent = nullptr);

    [[nodiscard]] const QString& path() const { return m_path; }
    [[nodiscard]] QToolButton* insideButton() const { return m_inside; }
    [[nodiscard]] QStringList explanation() const;

private:
    void refresh();

    OutlinePaneModel& m_pane;
    QString m_path;
    QLabel* m_name;
    QToolButton* m_inside;
    QVBoxLayout* m_lines;
};

/// The pane's "Rename Folder" alert, open while the pane has a folder to rename.
class OutlineRenameDialog : public QDialog {
    Q_OBJECT
public:
    OutlineRenameDialog(OutlinePaneModel& pane, QWidget* parent);
    [[nodiscard]] QLineEdit* field() const { return m_field; }

private:
    QLineEdit* m_field;
};

/// An outline pane: the introduction, the search row, the outline, the command bar, and beside
/// them the editor of the selection. Only the item editor is the item type's own.
class OutlinePaneView : public QWidget {
    Q_OBJECT
public:
    /// The editor of an item that exists.
    using ItemEditor = std::function<QWidget*(const QUuid& id)>;
    enum class Command { add, addFolder, duplicate, remove, up, down };

    OutlinePaneView(OutlinePaneModel& pane, ItemEditor itemEditor, QWidget* parent = nullptr);
    ~OutlinePaneView() override;

    [[nodiscard]] OutlinePaneModel& pane() const { return m_pane; }
    [[nodiscard]] OutlineListView* list() const { return m_list; }
    [[nodiscard]] QLineEdit* searchField() const { return m_search; }
    [[nodiscard]] QToolButton* command(Command command) const;
    /// What the right column shows now.
    [[nodiscard]] QWidget* detail() const { return m_detail; }
    [[nodiscard]] OutlineRenameDialog* renameDialog() const { return m_rename; }
    /// Brings everything in step with the pane model at once (it otherwise follows on the next turn).
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleRefresh();
    void followRename();
    [[nodiscard]] QString detailKey() const;

    OutlinePaneModel& m_pane;
    ItemEditor m_itemEditor;
    QLineEdit* m_search;
    QToolButton* m_clear;
    OutlineListView* m_list;
    std::map<Command, QToolButton*> m_commands;
    QVBoxLayout* m_detailHolder;
    QPointer<QWidget> m_detail;
    QString m_detailKey;
    QPointer<OutlineRenameDialog> m_rename;
    bool m_scheduled = false;
};

} // namespace qb
