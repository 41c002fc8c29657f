#pragma once

#include "models/Action.h"
#include "ui/preferences/OutlinePaneModel.h"

namespace qb {

class AppState;

/// The Actions pane without its widgets: the outline of every action, the user's and the
/// shipped library's, with the shared outline commands, and what is the actions' own (the
/// library folders and shipped actions that nothing moves, adding beside the selected action,
/// duplicating a shipped action into an editable copy). Main thread only.
class ActionsPaneModel : public OutlinePaneModel {
    Q_OBJECT
public:
    static inline const QString switchHelp = QStringLiteral("Show this action in the overlay and the tray menu");

    explicit ActionsPaneModel(AppState& state, QObject* parent = nullptr);

    [[nodiscard]] AppState& state() const { return m_state; }
    [[nodiscard]] std::optional<Action> selectedAction() const;
    /// Copies the action (a shipped one into an editable copy at the top level) and selects
    /// the copy; nothing when it is gone.
    void duplicateAction(const QUuid& id);

    void addItem() override;
    void duplicate() override;
    [[nodiscard]] QString duplicateHelp() const override;
    [[nodiscard]] bool canRemove() const override;
    [[nodiscard]] QString removeHelp() const override;
    void setItemEnabled(const QUuid& id, bool enabled) override;
    [[nodiscard]] int count(const QString& folder) const override;
    [[nodiscard]] bool isReadOnlyFolder(const QString& folder) const override;
    [[nodiscard]] bool itemExists(const QUuid& id) const override;

    [[nodiscard]] QString introText() const override;
    [[nodiscard]] QString searchPlaceholder() const override { return QStringLiteral("Search actions…"); }
    [[nodiscard]] QString listName() const override { return QStringLiteral("Actions"); }
    [[nodiscard]] QString addItemHelp() const override { return QStringLiteral("Add an action"); }
    [[nodiscard]] QString newItemHereTitle() const override { return QStringLiteral("New Action Here"); }
    [[nodiscard]] QString placeholderSymbol() const override { return QStringLiteral("wand.and.stars"); }
    [[nodiscard]] QString placeholderText() const override
    {
        return QStringLiteral("Select an action or a folder, or add one with +.");
    }
    [[nodiscard]] QStringList folderEditorLines(int count) const override;

protected:
    [[nodiscard]] std::vector<OutlineRowInfo> treeRows() const override;
    [[nodiscard]] std::vector<OutlineRowInfo> searchRows() const override;
    [[nodiscard]] QStringList folderPaths() const override;
    [[nodiscard]] QStringList writableFolderPaths() const override;
    [[nodiscard]] QSet<QString> startingExpansion() const override;
    [[nodiscard]] QStringList childFolders(const QString& parent) const override;
    [[nodiscard]] std::optional<QUuid> firstItem() const override;
    [[nodiscard]] std::optional<QString> itemFolder(const QUuid& id) const override;
    bool fileItem(const QUuid& id, const QString& folder) override;
    std::optional<QString> moveFolderData(const QString& folder, const QString& into) override;
    void removeFolderData(const QString& folder) override;
    std::optional<QString> renameFolderData(const QString& folder, const QString& name) override;
    QString addFolderData(const QString& parent) override;
    QUuid addItemData(const QString& folder) override;
    void removeItemData(const QUuid& id) override;
    [[nodiscard]] bool canMoveFolderBy(const QString& folder, int step) const override;
    void moveFolderBy(const QString& folder, int step) override;
    [[nodiscard]] bool canMoveItemBy(const std::optional<QUuid>& id, int step) const override;
    void moveItemBy(const std::optional<QUuid>& id, int step) override;
    [[nodiscard]] QString noun() const override { return QStringLiteral("action"); }

private:
    [[nodiscard]] OutlineRowInfo itemRow(const Action& action) const;
    /// A new user action with the next free "new-action" keyword in the folder.
    [[nodiscard]] Action newAction(const QString& folder) const;
    void insert(const Action& action, std::size_t at);
    /// Runs an edit of copies of both lists and publishes what changed.
    template <class Edit> auto edit(Edit&& change);

    AppState& m_state;
};

} // namespace qb
