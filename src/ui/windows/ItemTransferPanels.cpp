/*
 * Puts up Qt file dialogs and message boxes for choosing an items file and showing warnings. Both
 * choosers set up a parentless dialog and hand it to one helper, which shows it without blocking
 * and later passes on a path or nothing. The alert instead holds its caller until dismissed.
 */
#include "ui/windows/ItemTransferPanels.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace qb {

namespace {

const QString jsonFilter = QStringLiteral("JSON (*.json)");

/// A dialog of its own (not a sheet of any window) that answers once and then goes.
void showFileDialog(QFileDialog* dialog, ItemTransferPanels::Chosen chosen)
{
    // No parent owns the dialog, so closing it is what frees it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setNameFilter(jsonFilter);
    // `finished` comes for accepting and rejecting alike, so `chosen` hears of a cancel too, as
    // `std::nullopt`.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, chosen = std::move(chosen)](int result) {
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty())
            chosen(files.front());
        else
            chosen(std::nullopt);
    });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace

void DialogItemTransferPanels::chooseExportFile(const QString& suggestedName, Chosen chosen)
{
    auto* dialog = new QFileDialog(nullptr, QStringLiteral("Export Items"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // A name typed without a suffix gets this one: "items" becomes "items.json".
    dialog->setDefaultSuffix(QStringLiteral("json"));
    dialog->setDirectory(QDir::homePath());
    dialog->selectFile(suggestedName);
    showFileDialog(dialog, std::move(chosen));
}

void DialogItemTransferPanels::chooseImportFile(Chosen chosen)
{
    auto* dialog = new QFileDialog(nullptr, QStringLiteral("Import Items"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    showFileDialog(dialog, std::move(chosen));
}

void DialogItemTransferPanels::alert(const QString& message, const QString& informativeText)
{
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), message);
    box.setInformativeText(informativeText);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setWindowModality(Qt::ApplicationModal);
    box.activateWindow();
    // Runs a nested event loop, so timers and queued calls still run before this returns.
    box.exec();
}

} // namespace qb
