#pragma once

#include "items/ItemExportModel.h"
#include "items/ItemImportModel.h"
#include "ui/windows/ItemChecklistView.h"

#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace qb {

class ItemTransferPanels;

/// The frame both item windows share: 560 by 520, titled and closable, a header, the
/// checklist between two rules, and a footer whose go-ahead button answers Return and whose
/// "Cancel" answers Escape. Says when it closes, however it was closed.
class ItemWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int windowWidth = 560;
    static constexpr int windowHeight = 520;

    [[nodiscard]] ItemChecklistView* checklist() const { return m_checklist; }
    [[nodiscard]] QLabel* summary() const { return m_summary; }
    [[nodiscard]] QPushButton* cancelButton() const { return m_cancel; }
    [[nodiscard]] QPushButton* goButton() const { return m_go; }

Q_SIGNALS:
    void closed();

protected:
    ItemWindow(const QString& title, ItemChecklistView* checklist, const QString& goTitle);
    /// Puts the header above the checklist and what the footer holds above its buttons.
    void setUp(QWidget* header, QWidget* aboveButtons);
    void closeEvent(QCloseEvent* event) override;

    ItemChecklistView* m_checklist;
    QLabel* m_summary;
    QPushButton* m_cancel;
    QPushButton* m_go;
};

/// "Export Items": ticks what to export; "Export…" asks where, then hands the path on.
class ItemExportWindow : public ItemWindow {
    Q_OBJECT
public:
    /// Gets the chosen path, or nothing when the user gave up.
    using Finish = std::function<void(const std::optional<QString>& path)>;

    ItemExportWindow(ItemExportModel& model, ItemTransferPanels& panels, Finish finish);
    /// Asks where to save; the window stays as it is when the user cancels the panel.
    void save();

private:
    void refresh();

    ItemExportModel& m_model;
    ItemTransferPanels& m_panels;
    Finish m_finish;
};

/// "Import Items": names the file, ticks what to bring in, offers to replace what is already
/// here, and imports.
class ItemImportWindow : public ItemWindow {
    Q_OBJECT
public:
    /// Gets the import's result text, or nothing when the user gave up.
    using Finish = std::function<void(const std::optional<QString>& result)>;

    /// `listed`: the checklist's lines, listed beforehand from the model's sections and ticks.
    ItemImportWindow(ItemImportModel& model, Finish finish,
                     std::optional<ItemChecklistLines::Listing> listed = std::nullopt);
    void setFinish(Finish finish) { m_finish = std::move(finish); }
    [[nodiscard]] QCheckBox* replaceBox() const { return m_replace; }
    [[nodiscard]] QLabel* replaceCaption() const { return m_caption; }

private:
    void refresh();

    ItemImportModel& m_model;
    Finish m_finish;
    QWidget* m_replaceRow = nullptr;
    QCheckBox* m_replace = nullptr;
    QLabel* m_caption = nullptr;
};

} // namespace qb
