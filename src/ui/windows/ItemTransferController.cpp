#include "ui/windows/ItemTransferController.h"

#include "import/RegularFile.h"
#include "platform/Notices.h"
#include "store/AppState.h"
#include "ui/windows/ItemTransferPanels.h"
#include "ui/windows/ItemWindows.h"
#include "util/AtomicFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QProgressDialog>
#include <QScreen>

#include <variant>

namespace qb {

namespace {

const QString unreadable = QStringLiteral("That file could not be read.");

/// How much is read at a time, so that the progress moves and a stop is heard.
constexpr qint64 chunkBytes = qint64(1) << 20;

QString tooLarge(qint64 size, qint64 limit)
{
    const QLocale locale;
    return QStringLiteral("The file is ") + locale.formattedDataSize(size, 1, QLocale::DataSizeTraditionalFormat) +
           QStringLiteral("; an items file can be at most ") +
           locale.formattedDataSize(limit, 0, QLocale::DataSizeTraditionalFormat) + u'.';
}

} // namespace

struct ItemTransferController::Read {
    struct Alert {
        QString message;
        QString informative;
    };
    /// The file set against the state and its checklist listed: all a window needs that
    /// grows with the file.
    struct Opened {
        ItemImportModel::Prepared prepared;
        ItemChecklistLines::Listing listing;
        /// What the state held that the file was set against.
        ItemImportModel::Names here;
    };
    std::variant<Alert, Opened> result;
};

ItemTransferController::ItemTransferController(Notices& notices, ItemTransferPanels& panels, QObject* parent,
                                               qint64 sizeLimit)
    : QObject(parent), m_notices(notices), m_panels(panels), m_sizeLimit(sizeLimit)
{
}

ItemTransferController::~ItemTransferController()
{
    stopReading();
    delete m_exportWindow.data();
    delete m_importWindow.data();
}

void ItemTransferController::present(QWidget* window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void ItemTransferController::exportItems(AppState& state)
{
    if (m_exportWindow) {
        m_exportWindow->raise();
        m_exportWindow->activateWindow();
        return;
    }
    auto* model = new ItemExportModel(state);
    auto* window = new ItemExportWindow(*model, m_panels, [this, model](const std::optional<QString>& path) {
        if (path)
            write(*model, *path);
        else if (m_exportWindow)
            m_exportWindow->close();
    });
    model->setParent(window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(window, &ItemWindow::closed, this, [this, window] {
        if (m_exportWindow == window)
            m_exportWindow = nullptr;
    });
    m_exportWindow = window;
    present(window);
}

void ItemTransferController::write(const ItemExportModel& model, const QString& path)
{
    const ItemBundle bundle = model.bundle();
    QString failure;
    try {
        const QByteArray bytes = bundle.data();
        // The file chosen is the user's own, readable as any file they save.
        if (const std::optional<QString> written = AtomicFile::replace(path, bytes, AtomicFile::Access::shared))
            failure = *written;
    } catch (const JsonError& error) {
        failure = QString::fromStdString(error.what());
    }
    if (!failure.isNull()) {
        m_panels.alert(QStringLiteral("The file could not be written."), failure);
        return;
    }
    const QString notice = model.summary(bundle, path);
    if (m_exportWindow)
        m_exportWindow->close();
    m_notices.show(notice, Notices::Tone::plain, noticeSeconds);
}

void ItemTransferController::importItems(AppState& state)
{
    if (m_importWindow) {
        m_importWindow->raise();
        m_importWindow->activateWindow();
        return;
    }
    m_panels.chooseImportFile([self = QPointer(this), state = &state](const std::optional<QString>& path) {
        if (self && path)
            self->open(*path, *state);
    });
}

void ItemTransferController::stopReading()
{
    if (m_reading)
        *m_reading = true;
    m_reading.reset();
    if (m_progress) {
        m_progress->hide();
        m_progress->deleteLater();
        m_progress = nullptr;
    }
}

void ItemTransferController::open(const QString& path, AppState& state)
{
    stopReading();
    // A file past the limit is refused before a byte of it is read.
    const QFileInfo info(path);
    if (info.isFile() && info.size() > m_sizeLimit) {
        m_panels.alert(unreadable, tooLarge(info.size(), m_sizeLimit));
        return;
    }

    auto stop = std::make_shared<std::atomic_bool>(false);
    m_reading = stop;
    auto* progress = new QProgressDialog(QStringLiteral("Reading ") + info.fileName() + QStringLiteral("…"),
                                         QStringLiteral("Cancel"), 0, 100);
    progress->setWindowTitle(QStringLiteral("Opening Items File"));
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    // A small file is read before the window would show.
    progress->setMinimumDuration(400);
    progress->setValue(0);
    connect(progress, &QProgressDialog::canceled, this, [this, stop] {
        if (m_reading == stop)
            stopReading();
    });
    m_progress = progress;

    const QPointer<ItemTransferController> self(this);
    const qint64 limit = m_sizeLimit;
    // What the file's items are matched by, as the state holds it now; should it change before
    // the window opens, the model works the matches out again.
    ItemImportModel::Names here = ItemImportModel::namesHere(state);
    // Handed back through the application object: the controller is only looked at on the
    // main thread, where the read is dropped unless it is still the one under way.
    auto report = [self, stop](int percent) {
        if (*stop)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, stop, percent] {
                if (self && self->m_reading == stop && self->m_progress)
                    self->m_progress->setValue(percent);
            },
            Qt::QueuedConnection);
    };
    m_queue.post([self, stop, path, limit, state = &state, report, here = std::move(here)] {
        Read read{Read::Alert{}};
        QFile file;
        // Opened as a regular file only: the open of a FIFO would wait for a writer, holding
        // this queue and every quit behind it.
        if (const std::optional<QString> why = importing::openRegularFile(file, path)) {
            read.result = Read::Alert{unreadable, *why};
        } else {
            // The size is read again as the file is: it may have grown, or be no regular file.
            const qint64 expected = std::max<qint64>(file.size(), 1);
            QByteArray bytes;
            bool failed = false;
            int reported = -1;
            while (!*stop) {
                const QByteArray chunk = file.read(chunkBytes);
                if (file.error() != QFileDevice::NoError) {
                    read.result = Read::Alert{unreadable, file.errorString()};
                    failed = true;
                    break;
                }
                if (chunk.isEmpty())
                    break;
                bytes += chunk;
                if (bytes.size() > limit) {
                    read.result = Read::Alert{unreadable, tooLarge(bytes.size(), limit)};
                    failed = true;
                    break;
                }
                // Reading is the first half of the bar, making sense of it the second.
                const int percent = int(std::min<qint64>(bytes.size() * 50 / expected, 50));
                if (percent != reported)
                    report(reported = percent);
            }
            if (*stop)
                return;
            if (!failed) {
                auto bundle = ItemBundle::read(bytes);
                bytes = QByteArray();
                if (!bundle.ok()) {
                    read.result = Read::Alert{QStringLiteral("Nothing was imported."), bundle.error().errorDescription()};
                } else {
                    report(70);
                    // The rows, the first ticks and the lines are made here, away from the main
                    // thread, so that a file of any length opens its window with one reset.
                    ItemImportModel::Prepared prepared = ItemImportModel::prepare(std::move(bundle).value(), here);
                    report(90);
                    const ItemChecklist first(
                        prepared.sections, [&prepared](const ItemRef& ref) { return prepared.selection.contains(ref); },
                        {});
                    ItemChecklistLines::Listing listing = ItemChecklistLines::list(first);
                    read.result = Read::Opened{std::move(prepared), std::move(listing), here};
                }
                report(100);
            }
        }
        if (*stop)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, stop, path, state, read = std::move(read)]() mutable {
                if (!self || self->m_reading != stop)
                    return;
                self->stopReading();
                self->opened(path, *state, std::move(read));
            },
            Qt::QueuedConnection);
    });
}

void ItemTransferController::opened(const QString& path, AppState& state, Read read)
{
    if (auto* alert = std::get_if<Read::Alert>(&read.result)) {
        m_panels.alert(alert->message, alert->informative);
        return;
    }
    // A second file handed over while a window is open replaces it; nothing came in from the first.
    if (m_importWindow) {
        ItemImportWindow* earlier = m_importWindow;
        m_importWindow = nullptr;
        earlier->close();
    }
    auto& opened = std::get<Read::Opened>(read.result);
    const QString filename = QFileInfo(path).fileName();
    ItemImportModel* model = nullptr;
    ItemImportWindow* window = nullptr;
    if (ItemImportModel::namesHere(state) == opened.here) {
        model = new ItemImportModel(std::move(opened.prepared), filename, state);
        window = new ItemImportWindow(*model, {}, std::move(opened.listing));
    } else {
        // The state changed its items while the file was read: set the file against it again.
        model = new ItemImportModel(std::move(opened.prepared.bundle), filename, state);
        window = new ItemImportWindow(*model, {});
    }
    model->setParent(window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<ItemImportWindow> own(window);
    // Each window's finish closes only that window.
    window->setFinish([this, own](const std::optional<QString>& result) {
        if (own)
            own->close();
        if (result)
            m_notices.show(*result, Notices::Tone::plain, noticeSeconds);
    });
    connect(window, &ItemWindow::closed, this, [this, window, model] {
        if (m_importWindow == window)
            m_importWindow = nullptr;
        // Freeing a long file's items holds a thread as long as making them did: the queue's,
        // not the main one.
        struct Held {
            ItemImportModel::Prepared model;
            ItemChecklistLines::Listing lines;
            ItemChecklist::SharedSections sections;
        };
        auto held = std::make_shared<Held>(Held{model->release(), window->checklist()->lines()->release(),
                                                window->checklist()->checklist().releaseSections()});
        m_queue.post([held]() mutable { held.reset(); });
    });
    m_importWindow = window;
    present(window);
}

} // namespace qb
