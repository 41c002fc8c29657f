/*
 * Builds the modal dialog that offers a newer version, turns the user's click into an answer, and
 * carries out the other update prompts with message boxes and the desktop's browser.
 * WidgetUpdatePrompts::offer passes present a callback to its own openLink; present runs the
 * window in a nested event loop and reads the answer once that loop ends. The buttons report
 * through answerWith, which stores the answer and then closes the window. The checkbox is apart
 * from that path: it writes to the shared AppState at the moment it is toggled.
 */
#include "ui/windows/UpdateWindow.h"

#include "store/AppState.h"
#include "ui/preferences/Alerts.h"
#include "update/UpdateChecker.h"
#include "util/Markdown.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr int windowWidth = 560;
constexpr int iconSize = 64;
constexpr int notesHeight = 240;

// The parent owns the button and deletes it, so callers keep the pointer only to name, connect and
// place it.
QPushButton* makeButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    // Return goes to the default button alone, wherever the focus is.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// With version "1.3", current "1.2" and canInstall false this gives "Quillbarrow 1.3 is now
// available—you have 1.2. Would you like to download it now?" The versions go in as they are,
// without being compared.
QString UpdateWindow::summary(const QString& version, const QString& current, bool canInstall)
{
    return QStringLiteral("Quillbarrow ") + version + QStringLiteral(" is now available—you have ") + current
           + QStringLiteral(". ")
           + (canInstall ? QStringLiteral("Would you like to install it now?")
                         : QStringLiteral("Would you like to download it now?"));
}

UpdateWindow::UpdateWindow(AppState& state, const UpdatePrompts::Offer& offer,
                           std::function<void(const QUrl&)> openLink, QWidget* parent)
    : QDialog(parent), m_state(state)
{
    setWindowTitle(QStringLiteral("Software Update"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // With the width fixed, the word-wrapped summary has a known width to wrap in, and adjustSize
    // in present has only the height left to find.
    setFixedWidth(windowWidth);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(16);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setFixedSize(iconSize, iconSize);
    const QIcon appIcon = QApplication::windowIcon();
    // Without a program icon the label stays empty but keeps its fixed size, so the text column
    // does not move.
    if (!appIcon.isNull())
        icon->setPixmap(appIcon.pixmap(iconSize, iconSize));
    row->addWidget(icon, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    row->addLayout(column, 1);

    auto* headline = new QLabel(QStringLiteral("A new version of Quillbarrow is available!"), this);
    QFont headlineFont = headline->font();
    headlineFont.setBold(true);
    // Scaled from the label's own font, so the headline follows the desktop's text size: 10 points
    // become 11.5.
    headlineFont.setPointSizeF(headlineFont.pointSizeF() * 1.15);
    headline->setFont(headlineFont);
    column->addWidget(headline);

    auto* summaryLabel = new QLabel(summary(offer.version, offer.current, offer.canInstall), this);
    summaryLabel->setObjectName(QStringLiteral("summary"));
    summaryLabel->setWordWrap(true);
    column->addWidget(summaryLabel);

    // Absent and empty notes are treated alike: neither the title nor the browser is made, and no
    // empty box is left in the window.
    if (offer.notes && !offer.notes->isEmpty()) {
        auto* title = new QLabel(QStringLiteral("Release Notes:"), this);
        QFont titleFont = title->font();
        titleFont.setWeight(QFont::DemiBold);
        titleFont.setPointSizeF(titleFont.pointSizeF() * 0.92);
        title->setFont(titleFont);
        column->addWidget(title);

        auto* notes = new QTextBrowser(this);
        notes->setObjectName(QStringLiteral("releaseNotes"));
        notes->setReadOnly(true);
        // With links left unopened, a click only emits anchorClicked. Otherwise the browser would
        // try to load the link in place of the notes.
        notes->setOpenLinks(false);
        notes->setOpenExternalLinks(false);
        notes->setFixedHeight(notesHeight);
        notes->document()->setDocumentMargin(12);
        notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        notes->setHtml(markdown::html(*offer.notes));
        // The callback is captured by copy because the constructor's parameter is gone by the time
        // a link is clicked. An empty callback is tested for first, since calling an empty
        // std::function throws.
        connect(notes, &QTextBrowser::anchorClicked, this, [openLink](const QUrl& link) {
            if (openLink && UpdateChecker::isOpenable(link))
                openLink(link);
        });
        column->addWidget(notes);
    }

    auto* automatic = new QCheckBox(QStringLiteral("Check for updates automatically"), this);
    automatic->setObjectName(QStringLiteral("automaticChecks"));
    // Set before the signal is connected, so showing the stored value does not write the settings
    // back.
    automatic->setChecked(state.settings().checkForUpdatesAutomatically);
    // The switch is the setting itself: it holds whatever the answer.
    connect(automatic, &QCheckBox::toggled, this, [this](bool on) {
        // The settings are read afresh at each toggle and one field is changed, so a setting
        // altered elsewhere while the window is open is not overwritten with an old value.
        Settings settings = m_state.settings();
        settings.checkForUpdatesAutomatically = on;
        m_state.setSettings(std::move(settings));
    });
    column->addWidget(automatic);

    auto* buttons = new QHBoxLayout;
    column->addSpacing(4);
    column->addLayout(buttons);
    QPushButton* later = makeButton(QStringLiteral("Later"), this);
    later->setObjectName(QStringLiteral("later"));
    connect(later, &QPushButton::clicked, this, [this] { answerWith(Answer::later); });
    buttons->addWidget(later);
    buttons->addStretch(1);
    QPushButton* download = makeButton(QStringLiteral("Download…"), this);
    download->setObjectName(QStringLiteral("download"));
    connect(download, &QPushButton::clicked, this, [this] { answerWith(Answer::download); });
    buttons->addWidget(download);
    // The button for Return is Download unless installing is offered. Download stays in the row
    // beside Install either way.
    QPushButton* goAhead = download;
    if (offer.canInstall) {
        QPushButton* install = makeButton(QStringLiteral("Install and Relaunch"), this);
        install->setObjectName(QStringLiteral("install"));
        connect(install, &QPushButton::clicked, this, [this] { answerWith(Answer::install); });
        buttons->addWidget(install);
        goAhead = install;
    }
    // The default button answers Return, and the focus makes the space bar press the same button.
    goAhead->setDefault(true);
    goAhead->setFocus();
}

void UpdateWindow::answerWith(Answer answer)
{
    // Stored before the window closes, so whatever reacts to its accepted signal already finds the
    // answer. Later also comes through here, so the dialog's accepted result does not tell the
    // answers apart; only m_answer does.
    m_answer = answer;
    accept();
}

UpdateWindow::Answer UpdateWindow::present(AppState& state, const UpdatePrompts::Offer& offer,
                                           std::function<void(const QUrl&)> openLink)
{
    // The window has no parent and lives on the stack. The state and the offer are used by
    // reference, which holds because exec below does not return until the window is closed.
    UpdateWindow window(state, offer, std::move(openLink));
    window.setWindowModality(Qt::ApplicationModal);
    window.adjustSize();
    // Once shown, in front and with the focus, taken from whichever program had it.
    QTimer::singleShot(0, &window, [&window] {
        // This runs inside the event loop that exec starts. The window is the timer's context
        // object, so the call is dropped if the window is destroyed first.
        window.raise();
        window.activateWindow();
    });
    // Escape and the close button reject the window; the answer then stays "later".
    window.exec();
    return window.answer();
}

UpdatePrompts::Answer WidgetUpdatePrompts::offer(const Offer& offer)
{
    // Capturing this is sound because present blocks: the window and its copy of the callback are
    // gone before this call returns.
    return UpdateWindow::present(m_state, offer, [this](const QUrl& link) { openLink(link); });
}

void WidgetUpdatePrompts::alert(const QString& message, const QString& informative, AlertKind kind)
{
    // The message serves as both the window title and the main text. Any kind other than failure
    // gets the information icon.
    QMessageBox box(kind == AlertKind::failure ? QMessageBox::Warning : QMessageBox::Information, message, message,
                    QMessageBox::Ok);
    box.setInformativeText(informative);
    alerts::fitTitle(box);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

bool WidgetUpdatePrompts::failureAlert(const QString& message, const QString& informative)
{
    // The result is the one confirm gives; nothing is opened here, so acting on it is left to the
    // caller.
    return DialogAlerts(QMessageBox::Warning).confirm({message, informative, QStringLiteral("Download…")});
}

void WidgetUpdatePrompts::openLink(const QUrl& link)
{
    // Tested here as well as in the window, because this method can be called directly. A link
    // that fails the test is dropped without a message.
    if (UpdateChecker::isOpenable(link))
        QDesktopServices::openUrl(link);
}

} // namespace qb
