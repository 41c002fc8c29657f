#pragma once

#include "items/ItemExportModel.h"
#include "items/ItemImportModel.h"
#include "ui/windows/ItemWindows.h"
#include "util/SerialQueue.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>

#include <atomic>
#include <memory>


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

    /// The largest items file read: far above any file of written rules (a hundred thousand
    /// abbreviations take about 25 MB), and a bound on what one file can take of the memory.
    static constexpr qint64 defaultSizeLimit = qint64(128) * 1024 * 1024;

    ItemTransferController(Notices& notices, ItemTransferPanels& panels, QObject* parent = nullptr,
                           qint64 sizeLimit = defaultSizeLimit);
    ~ItemTransferController() override;

    /// Fronts the export window, or opens one with everything exportable ticked.
    void exportItems(AppState& state);
    /// Fronts the import window, or asks for an items file and opens it.
    void importItems(AppState& state);
    /// Reads the items file away from the main thread, showing its progress, then opens the
    /// import window over it, or alerts. A window opened before for another file closes:
    /// nothing was brought in from it. A file past the size limit is refused unread. A read
    /// still under way when another file is opened is given up.
    void open(const QString& path, AppState& state);
    /// Whether an items file is being read.
    [[nodiscard]] bool isReading() const { return m_reading != nullptr; }
    /// The window that shows a read's progress, while one is under way.
    [[nodiscard]] QProgressDialog* readProgress() const { return m_progress; }

    [[nodiscard]] ItemExportWindow* exportWindow() const { return m_exportWindow; }
    [[nodiscard]] ItemImportWindow* importWindow() const { return m_importWindow; }

private:
    /// Writes the export's file; closes the export window and tells what went, or alerts and
    /// leaves the window as it was.
    void write(const ItemExportModel& model, const QString& path);
    static void present(QWidget* window);
    /// What a read on the queue found: the file, or the alert to show.
    struct Read;
    /// Ends the read under way: its result, if it comes, is dropped.
    void stopReading();
    void opened(const QString& path, AppState& state, Read read);

    Notices& m_notices;
    ItemTransferPanels& m_panels;
    QPointer<ItemExportWindow> m_exportWindow;
    QPointer<ItemImportWindow> m_importWindow;
    qint64 m_sizeLimit;
    /// Set while a read is under way; the read stops early once it is set to true.
    std::shared_ptr<std::atomic_bool> m_reading;
    QPointer<QProgressDialog> m_progress;
    SerialQueue m_queue{QStringLiteral("app.quillbarrow.items.read")};
};

} // namespace qb
