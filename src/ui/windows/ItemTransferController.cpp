#include "ui/windows/ItemTransferController.h"

#include "platform/Notices.h"
#include "store/AppState.h"
#include "ui/windows/ItemTransferPanels.h"
#include "ui/windows/ItemWindows.h"
#include "util/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace qb {

ItemTransferController::ItemTransferController(Notices& notices, ItemTransferPanels& panels, QObject* parent)
    : QObject(parent), m_notices(notices), m_panels(panels)
{
}

ItemTransferController::~ItemTransferController()
{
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

void ItemTransferController::open(const QString& path, AppState& state)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_panels.alert(QStringLiteral("That file could not be read."), file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_panels.alert(QStringLiteral("That file could not be read."), file.errorString());
        return;
    }
    auto read = ItemBundle::read(bytes);
    if (!read.ok()) {
        m_panels.alert(QStringLiteral("Nothing was imported."), read.error().errorDescription());
        return;
    }

    // A second file handed over while a window is open replaces it; nothing came in from the first.
    if (m_importWindow) {
        ItemImportWindow* earlier = m_importWindow;
        m_importWindow = nullptr;
        earlier->close();
    }
    auto* model = new ItemImportModel(std::move(read).value(), QFileInfo(path).fileName(), state);
    auto* window = new ItemImportWindow(*model, {});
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
    connect(window, &ItemWindow::closed, this, [this, window] {
        if (m_importWindow == window)
            m_importWindow = nullptr;
    });
    m_importWindow = window;
    present(window);
}

} // namespace qb
