#pragma once

#include "items/ItemExportModel.h"
#include "items/ItemImportModel.h"
#include "ui/windows/ItemWindows.h"

#include <QObject>
#include <QPointer>

namespace qb {

class AppState;
class ItemTransferPanels;
class Notices;

/// Opens and closes the "Export Items" and "Import Items" windows and does their file work:
/// writes the items file of an export, reads the file of an import, alerts when either fails
/// and shows a notice when either succeeds. The General pane calls `exportItems` and
/// `importItems`; the application hands an items file it is asked to open to `open`.
/// Main thread only.
class ItemTransferController : public QObject {
    Q_OBJECT
public:
    /// How long the notices of a finished export or import stay.
    static constexpr double noticeSeconds = 5;

    ItemTransferController(Notices& notices, ItemTransferPanels& panels, QObject* parent = nullptr);
    ~ItemTransferController() override;

    /// Fronts the export window, or opens one with everything exportable ticked.
    void exportItems(AppState& state);
    /// Fronts the import window, or asks for an items file and opens it.
    void importItems(AppState& state);
    /// Reads the items file and opens the import window over it, or alerts. A window opened
    /// before for another file closes: nothing was brought in from it.
    void open(const QString& path, AppState& state);

    [[nodiscard]] ItemExportWindow* exportWindow() const { return m_exportWindow; }
    [[nodiscard]] ItemImportWindow* importWindow() const { return m_importWindow; }

private:
    /// Writes the export's file; closes the export window and tells what went, or alerts and
    /// leaves the window as it was.
    void write(const ItemExportModel& model, const QString& path);
    static void present(QWidget* window);

    Notices& m_notices;
    ItemTransferPanels& m_panels;
    QPointer<ItemExportWindow> m_exportWindow;
    QPointer<ItemImportWindow> m_importWindow;
};

} // namespace qb
