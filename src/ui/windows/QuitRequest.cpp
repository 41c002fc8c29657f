#include "ui/windows/QuitRequest.h"

#include "engine/ScriptRunner.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>

namespace qb::quitRequest {

namespace {

std::function<bool()>& quitCheck()
{
    static std::function<bool()> check;
    return check;
}

} // namespace

void setQuitCheck(std::function<bool()> check)
{
    quitCheck() = std::move(check);
}

void quitAsked()
{
    if (const std::function<bool()>& check = quitCheck(); check && !check())
        return;
    quit();
}

void quit(int status)
{
    // First, so that nothing below can start a loop that waits for the user: once the
    // application is told to exit, every event loop running ends as soon as control returns
    // to it, and any loop started afterwards (a dialog's exec) returns at once.
    QCoreApplication::exit(status);
    // A script still running (a test in an editor, a pipeline) would hold the end back until
    // its own time runs out.
    ScriptRunner::stopAll();

    // A popup menu holds the pointer and the keyboard until it is closed.
    for (int guard = 0; guard < 8; ++guard) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            break;
        popup->close();
    }
    // A dialog answers as cancelled, so whoever asked it hears of the end before the windows go.
    QList<QPointer<QDialog>> dialogs;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
            dialogs.append(dialog);
    for (const QPointer<QDialog>& dialog : dialogs)
        if (dialog && dialog->isVisible())
            dialog->reject();
}

} // namespace qb::quitRequest
