#pragma once

#include "models/Trigger.h"
#include "ui/preferences/OutlinePaneModel.h"

namespace qb {

class AppState;

/// The Triggers pane without its widgets: the outline of the state's triggers and trigger
/// folders with the shared outline commands, and what is the triggers' own (the subtitles,
/// adding after the selected trigger, duplicating). Main thread only.
class TriggersPaneModel : public OutlinePaneModel {
    Q_OBJECT
public:
    explicit TriggersPaneModel(AppState& state, QObject* parent = nullptr);

    [[nodiscard]] AppState& state() const { return m_state; }

    /// "2 conditions · 1 action · stops the run", "Never fires · 0 actions".
    [[nodiscard]] static QString subtitle(const Trigger& trigger);
    [[nodiscard]] std::optional<Trigger> selectedTrigger() const;
    /// The selected folder, else the selected trigger's folder, else the top level.
    [[nodiscard]] QString folderForNewTriggers() const;

    void addItem() override;
    void duplicate() override;
    [[nodiscard]] QString duplicateHelp() const override { return QStringLiteral("Duplicate the selected trigger"); }
    [[nodiscard]] QString removeHelp() const override;
    void setItemEnabled(const QUuid& id, bool enabled) override;
    [[nodiscard]] int count(const QString& folder) const override;

    [[nodiscard]] QString introText() const override;
    [[nodiscard]] QString searchPlaceholder() const override { return QStringLiteral("Search triggers…"); }
    [[nodiscard]] QString listName() const override { return QStringLiteral("Triggers"); }
    [[nodiscard]] QString addItemHelp() const override { return QStringLiteral("Add a trigger"); }
    [[nodiscard]] QString newItemHereTitle() const override { return QStringLiteral("New Trigger Here"); }
    [[nodiscard]] QString placeholderSymbol() const override { return QStringLiteral("bolt"); }
    [[nodiscard]] QString placeholderText() const override
    {
        return QStringLiteral("Select a trigger or a folder, or add one with +.");
    }
    [[nodiscard]] QStringList folderEditorLines(int count) const override;
    [[nodiscard]] QString insideHelp() const override;

protected:
    [[nodiscard]] std::vector<OutlineRowInfo> treeRows() const override;
    [[nodiscard]] std::vector<OutlineRowInfo> searchRows() const override;
    [[nodiscard]] QStringList folderPaths() const override;
    [[nodiscard]] QSet<QString> startingExpansion() const override;
    [[nodiscard]] QStringList childFolders(const QString& parent) const override;
    [[nodiscard]] std::optional<QUuid> firstItem() const override;
    [[nodiscard]] bool itemExists(const QUuid& id) const override;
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
    [[nodiscard]] QString noun() const override { return QStringLiteral("trigger"); }

private:
    [[nodiscard]] OutlineRowInfo itemRow(const Trigger& trigger) const;
    /// Runs an edit of copies of both lists and publishes what changed.
    template <class Edit> auto edit(Edit&& change);

    AppState& m_state;
};

} // namespace qb
