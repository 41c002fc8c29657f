/*
 * Builds the General preferences pane as one grouped form and keeps it in step with a
 * GeneralPaneModel that the view creates and parents to itself. Control runs in a circle: a click
 * or choice calls a method on the model, the model emits changed, and refresh() copies the model's
 * state back into the widgets. No setting is written from here directly; the view reads a const
 * Settings and sends each edit through the model. Widgets are created once, in the constructor,
 * except the excluded app rows and the entries of the exclude menu, which are remade as the data
 * behind them changes. Member pointers are kept for the widgets that refresh() must reach later.
 */
#include "ui/preferences/general/GeneralPreferencesView.h"

#include "store/AppState.h"
#include "ui/preferences/PaneKit.h"
#include "ui/preferences/ShortcutRecorder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QUrl>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace qb {

using namespace paneKit;

namespace {

// Lays the widgets out left to right in a new holder and returns it. Adding them to the layout
// moves them under the holder, so hiding or deleting the holder takes them along. Spare width goes
// to a stretch: {a, b} becomes a, b, stretch by default, and a, stretch, b with stretchBeforeLast.
QWidget* row(QWidget* parent, std::initializer_list<QWidget*> widgets, bool stretchBeforeLast = false)
{
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    int index = 0;
    for (QWidget* widget : widgets) {
        // With two widgets the stretch goes in when index is 1, just ahead of the second. With a
        // single widget it goes in at index 0 and pushes that widget to the right edge.
        if (stretchBeforeLast && index == int(widgets.size()) - 1)
            layout->addStretch(1);
        layout->addWidget(widget);
        ++index;
    }
    if (!stretchBeforeLast)
        layout->addStretch(1);
    return holder;
}

} // namespace

// The order matters. The file chooser has to be filled in before services is moved into the model,
// build() connects widgets to m_model and so needs it to exist, and refresh() dereferences the
// widgets that build() creates. Connecting changed after build() also means no refresh can run on
// a half-made form.
GeneralPreferencesView::GeneralPreferencesView(AppState& state, GeneralPaneModel::Services services, QWidget* parent)
    : QWidget(parent)
{
    // A caller may supply its own chooser, which is then left alone; the file dialog is only the
    // default. The lambda holds this so that the dialog has the pane as its parent.
    if (!services.chooseDesktopFiles)
        services.chooseDesktopFiles = [this] { return askForDesktopFiles(this); };
    m_model = new GeneralPaneModel(state, std::move(services), this);
    build();
    connect(m_model, &GeneralPaneModel::changed, this, &GeneralPreferencesView::refresh);
    refresh();
}

// Runs a modal dialog and returns the chosen paths, or an empty list when it is cancelled, so a
// caller needs no separate sign for cancelling. It blocks in a nested event loop, during which
// other events, and so refresh(), can still run.
QStringList GeneralPreferencesView::askForDesktopFiles(QWidget* parent)
{
    QFileDialog dialog(parent, QStringLiteral("Choose apps whose copies Quillbarrow should not keep."));
    // ExistingFiles lets several files be picked at once, which is why the result is a list.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(QStringLiteral("Applications (*.desktop)"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Exclude"));
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    // The system's folder holds most applications; the user's own comes first in the list.
    for (auto folder = folders.crbegin(); folder != folders.crend(); ++folder)
        if (QDir(*folder).exists()) {
            // The search runs from the back of the list and stops at the first folder that exists.
            // Given ~/.local/share/applications, /usr/local/share/applications and
            // /usr/share/applications, it opens the last, and falls back to the one before if that
            // is missing. If none exists, the dialog keeps its own starting folder.
            dialog.setDirectory(*folder);
            break;
        }
    // The lambda is called on the spot to build the list. Folders that do not exist are left out,
    // so the sidebar has no dead entries, and the order of standardLocations is kept.
    dialog.setSidebarUrls([&] {
        QList<QUrl> urls;
        for (const QString& folder : folders)
            if (QDir(folder).exists())
                urls.append(QUrl::fromLocalFile(folder));
        return urls;
    }());
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

// Qt sends a show event each time the pane becomes visible, not just the first time, so appeared()
// has to cope with being called repeatedly.
void GeneralPreferencesView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model->appeared();
}

// Called once, from the constructor. Sections appear on screen in the order they are added here,
// so moving a block moves its section. Labels that depend on state are mostly created empty, and
// the refresh() that follows fills them. m_form must be set before buildHistory() and
// buildExcludedApps() are called, since both add their sections to it.
void GeneralPreferencesView::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_form = new GroupedForm(this);
    outer->addWidget(m_form);
    QWidget* content = m_form->widget();

    // 1. The load warning.
    {
        QFormLayout* section = m_form->addSection({});
        // The frame is kept, not just the row inside it, so that refresh() can hide the whole
        // section when there is no warning and leave no empty box at the top.
        m_warningSection = m_form->sectionFrame(section);
        auto* holder = new QWidget(content);
        auto* line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        auto* sign = new QLabel(holder);
        sign->setPixmap(symbol(QStringLiteral("exclamationmark.triangle.fill")).pixmap(20, 20));
        line->addWidget(sign, 0, Qt::AlignTop);
        auto* column = new QVBoxLayout;
        m_warningText = new QLabel(holder);
        m_warningText->setWordWrap(true);
        column->addWidget(m_warningText);
        m_backupCaption = caption({}, holder);
        column->addWidget(m_backupCaption);
        // Kept as a member because it is shown only when there is a backup to reveal, while
        // Dismiss stays for as long as the warning does.
        m_revealCopy = new QPushButton(QStringLiteral("Reveal Copy"), holder);
        auto* dismiss = new QPushButton(QStringLiteral("Dismiss"), holder);
        column->addWidget(row(holder, {m_revealCopy, dismiss}));
        line->addLayout(column, 1);
        section->addRow(holder);
        connect(m_revealCopy, &QPushButton::clicked, m_model, &GeneralPaneModel::revealCopy);
        connect(dismiss, &QPushButton::clicked, m_model, &GeneralPaneModel::dismissLoadWarning);
    }

    // 2. Startup.
    {
        QFormLayout* section = m_form->addSection(QStringLiteral("Startup"));
        m_launchAtLogin = new QCheckBox(QStringLiteral("Launch Quillbarrow at login"), content);
        m_launchAtLogin->setToolTip(
            QStringLiteral("A clipboard history that is not running keeps nothing, so it is worth starting with the machine."));
        // Read once, here. refresh() updates the check mark but not the enabled state, so this
        // answer holds for the life of the pane.
        m_launchAtLogin->setEnabled(m_model->hasLoginItem());
        section->addRow(m_launchAtLogin);
        // toggled fires for changes made in code as well as by the user. Any code that sets one of
        // these boxes to match the model must block its signals, or the value is sent straight
        // back as if the user had chosen it.
        connect(m_launchAtLogin, &QCheckBox::toggled, m_model, &GeneralPaneModel::setLaunchAtLogin);
    }

    // 3. Overlay.
    {
        QFormLayout* section = m_form->addSection(QStringLiteral("Overlay"));
        const Settings& settings = m_model->settings();
        // The recorder asks the model about a candidate shortcut through this callback. The
        // AppChord value tells the model which of the two shortcuts is being recorded, so the
        // callback here and the recorded handler below must name the same one.
        m_overlayRecorder = new ShortcutRecorder(
            settings.overlayShortcut, [this](const Shortcut& c) { return m_model->rejection(c, Settings::AppChord::overlay); },
            content);
        section->addRow(QStringLiteral("Shortcut"), m_overlayRecorder);
        // The form creates the label as part of addRow, so it can be looked up only after the row
        // has been added.
        m_overlayRecorder->setLabel(qobject_cast<QLabel*>(section->labelForField(m_overlayRecorder)));
        connect(m_overlayRecorder, &ShortcutRecorder::recorded, m_model,
                [this](const Shortcut& c) { m_model->setChord(Settings::AppChord::overlay, c); });
        m_collectRecorder = new ShortcutRecorder(
            settings.collectShortcut, [this](const Shortcut& c) { return m_model->rejection(c, Settings::AppChord::collect); },
            content);
        m_collectRecorder->setToolTip(QStringLiteral(
            "Press once to start keeping every copy in one list, and again to put them on the clipboard — one per paste."));
        section->addRow(QStringLiteral("Gather copies"), m_collectRecorder);
        m_collectRecorder->setLabel(qobject_cast<QLabel*>(section->labelForField(m_collectRecorder)));
        connect(m_collectRecorder, &ShortcutRecorder::recorded, m_model,
                [this](const Shortcut& c) { m_model->setChord(Settings::AppChord::collect, c); });

        m_automaticallyPaste = new QCheckBox(QStringLiteral("Automatically paste selection"), content);
        m_automaticallyPaste->setToolTip(QStringLiteral("After choosing an item or action, press Ctrl+V in the app you came from."));
        section->addRow(m_automaticallyPaste);
        connect(m_automaticallyPaste, &QCheckBox::toggled, m_model, &GeneralPaneModel::setAutomaticallyPaste);
        m_showHints = new QCheckBox(QStringLiteral("Show shortcut hints"), content);
        m_showHints->setToolTip(QStringLiteral(
            "The keys named along the bottom of the overlay. Turning them off gives the room back to the list; the keys "
            "themselves keep working, and the Shortcuts pane still lists them."));
        section->addRow(m_showHints);
        connect(m_showHints, &QCheckBox::toggled, m_model, &GeneralPaneModel::setShowShortcutHints);
        m_sticky = new QCheckBox(QStringLiteral("Keep the overlay up until it is closed"), content);
        m_sticky->setToolTip(QStringLiteral("Off, the overlay closes as soon as you click another window. On, it stays where "
                                            "it is until Esc closes it or a row is used."));
        section->addRow(m_sticky);
        connect(m_sticky, &QCheckBox::toggled, m_model, &GeneralPaneModel::setStickyOverlay);
        section->addRow(caption(QStringLiteral(
            "Normally the overlay closes the moment you click another window. Kept up, it stays on screen while you work "
            "beside it — Esc closes it, and so does using a row. Hold Ctrl and drag the overlay to move it anywhere on "
            "screen; it opens where you left it.")));
        m_position = secondaryText({}, content);
        m_centreAgain = new QPushButton(QStringLiteral("Centre Again"), content);
        // Both widgets share one form field, with the button directly after the text, so the
        // button shifts as the position text changes length.
        section->addRow(QStringLiteral("Position"), row(content, {m_position, m_centreAgain}));
        connect(m_centreAgain, &QPushButton::clicked, m_model, &GeneralPaneModel::centreAgain);
    }

    // 4. Copying.
    {
        QFormLayout* section = m_form->addSection(QStringLiteral("Copying"));
        m_appendOnDoubleCopy = new QCheckBox(QStringLiteral("Append with a second Ctrl+C"), content);
        m_appendOnDoubleCopy->setToolTip(
            QStringLiteral("Hold Ctrl and tap C twice to add what you have selected to the end of the copy before it."));
        section->addRow(m_appendOnDoubleCopy);
        connect(m_appendOnDoubleCopy, &QCheckBox::toggled, m_model, &GeneralPaneModel::setAppendOnDoubleCopy);
        section->addRow(caption(QStringLiteral(
            "Hold Ctrl and tap C twice: what is selected is added to the end of the copy before it, on a line of its own, "
            "and the two go on the clipboard together — so several pieces from around a page make one paste. It is not "
            "kept as a copy of its own, and the item it grows keeps what it said before among its past values.")));
        // Starts with no message. refresh() supplies the text and shows the row only while the
        // model reports trouble.
        m_doubleCopyTrouble = new WarningRow({}, content);
        connect(m_doubleCopyTrouble->addButton(QStringLiteral("Try Again")), &QPushButton::clicked, m_model,
                &GeneralPaneModel::retryDoubleCopy);
        section->addRow(m_doubleCopyTrouble);
    }

    // 5. The tray icon.
    {
        QFormLayout* section = m_form->addSection(QStringLiteral("Tray"));
        m_showIcon = new QCheckBox(QStringLiteral("Show tray icon"), content);
        section->addRow(m_showIcon);
        connect(m_showIcon, &QCheckBox::toggled, m_model, [this](bool on) {
            // The toggle stays on while the user is asked; it goes off once the setting does.
            if (!on) {
                // Without the blocker, putting the check mark back would emit toggled(true) and
                // ask the model to show the icon just before asking it to hide it. The blocker
                // ends with this block. Unticking therefore leaves the box ticked and passes false
                // to the model; the box clears when a later refresh() finds the setting off.
                // Ticking skips this and passes true.
                const QSignalBlocker blocker(m_showIcon);
                m_showIcon->setChecked(true);
            }
            m_model->setShowMenuBarIcon(on);
        });
    }

    // 6. History.
    buildHistory();

    // 7. Import/Export Data.
    {
        QFormLayout* section = m_form->addSection(QStringLiteral("Import/Export Data"));
        section->addRow(caption(QStringLiteral(
            "What you have written can be saved to a file and read back on another computer — the rules, the triggers "
            "that run them, your variables and your abbreviations. Nothing of your clipboard history is in it, and "
            "neither are your settings or the standard library, which ships with the app.")));
        m_itemSummary = secondaryText({}, content);
        m_export = new QPushButton(QStringLiteral("Export…"), content);
        auto* importButton = new QPushButton(QStringLiteral("Import…"), content);
        // Read out beside the history's own "Import…", each says what it brings in.
        m_export->setAccessibleName(QStringLiteral("Export items…"));
        importButton->setAccessibleName(QStringLiteral("Import items…"));
        // row() ends with a stretch, so widgets added afterwards land to the right of it: summary,
        // stretch, Export, Import. The casts below rely on row() giving its holder a QHBoxLayout.
        auto* line = row(content, {m_itemSummary}, false);
        static_cast<QHBoxLayout*>(line->layout())->addWidget(m_export);
        static_cast<QHBoxLayout*>(line->layout())->addWidget(importButton);
        section->addRow(line);
        connect(m_export, &QPushButton::clicked, m_model, &GeneralPaneModel::exportItems);
        connect(importButton, &QPushButton::clicked, m_model, &GeneralPaneModel::importItems);
    }

    // 8. Secrets.
    {
        QFormLayout* section = m_form->addSection(QStringLiteral("Secrets"));
        section->addRow(caption(QStringLiteral(
            "A variable whose name begins with `!` — `$!token` — is kept encrypted and read only after your login "
            "password. One unlock covers every secret until the window below closes, and sleeping or locking the screen "
            "closes it early.")));
        m_unlockWindow = new QComboBox(content);
        m_unlockWindow->addItem(QStringLiteral("5 minutes"), int(Settings::UnlockWindow::fiveMinutes));
        m_unlockWindow->addItem(QStringLiteral("1 hour"), int(Settings::UnlockWindow::hour));
        m_unlockWindow->addItem(QStringLiteral("24 hours"), int(Settings::UnlockWindow::day));
        section->addRow(QStringLiteral("Stay unlocked for"), m_unlockWindow);
        // activated is emitted for a user's choice and not for setCurrentIndex. The value is read
        // from the item's data instead of its position, so items can be reordered without changing
        // what is stored.
        connect(m_unlockWindow, &QComboBox::activated, m_model, [this](int index) {
            m_model->setSecretUnlockWindow(Settings::UnlockWindow(m_unlockWindow->itemData(index).toInt()));
        });
        auto* lockNow = new QPushButton(QStringLiteral("Lock Now"), content);
        // The text and button are held in one row so that refresh() can hide both together while
        // the secrets are locked.
        m_unlockedRow = row(content, {secondaryText(QStringLiteral("The secrets are unlocked"), content), lockNow}, true);
        section->addRow(m_unlockedRow);
        connect(lockNow, &QPushButton::clicked, m_model, &GeneralPaneModel::lockNow);
    }

    // 9. Excluded Apps.
    buildExcludedApps();

    // 10. Updates.
    {
        QFormLayout* section = m_form->addSection(QStringLiteral("Updates"));
        m_checkAutomatically = new QCheckBox(QStringLiteral("Check for updates automatically"), content);
        section->addRow(m_checkAutomatically);
        connect(m_checkAutomatically, &QCheckBox::toggled, m_model, &GeneralPaneModel::setCheckForUpdatesAutomatically);
        m_checkNow = new QPushButton(QStringLiteral("Check for Updates…"), content);
        m_checking = new QProgressBar(content);
        // A range of 0 to 0 makes Qt draw a busy indicator instead of a percentage, so no progress
        // value has to be supplied. refresh() only shows or hides it.
        m_checking->setRange(0, 0);
        m_checking->setMaximumWidth(60);
        m_checking->setTextVisible(false);
        m_updateStatus = caption({}, content);
        section->addRow(row(content, {m_checkNow, m_checking, m_updateStatus}));
        connect(m_checkNow, &QPushButton::clicked, m_model, &GeneralPaneModel::checkForUpdates);
    }

    // 11. Version and data folder.
    {
        QFormLayout* section = m_form->addSection({});
        section->addRow(QStringLiteral("Version"), new QLabel(GeneralPaneModel::version(), content));
        QPushButton* folder = linkButton(m_model->dataFolder(), content);
        section->addRow(QStringLiteral("Data folder"), folder);
        connect(folder, &QPushButton::clicked, m_model, &GeneralPaneModel::openDataFolder);
    }
}

// Adds the History section, from the review notice down to the import row. It also fills
// m_retention with one kind and picker pair for each picker, which refresh() walks to set the
// current choices; a picker left out of that list would never show the stored value.
void GeneralPreferencesView::buildHistory()
{
    QFormLayout* section = m_form->addSection(QStringLiteral("History"));
    QWidget* content = m_form->widget();

    // The icon, texts and buttons of the notice share this one widget, so a single setVisible call
    // in refresh() shows or hides them all.
    m_review = new QWidget(content);
    {
        auto* line = new QHBoxLayout(m_review);
        line->setContentsMargins(0, 0, 0, 0);
        auto* sign = new QLabel(m_review);
        sign->setPixmap(symbol(QStringLiteral("clock.badge.exclamationmark")).pixmap(20, 20));
        line->addWidget(sign, 0, Qt::AlignTop);
        auto* column = new QVBoxLayout;
        m_reviewText = new QLabel(m_model->retentionReviewText(), m_review);
        m_reviewText->setWordWrap(true);
        column->addWidget(m_reviewText);
        m_reviewCaption = caption(m_model->retentionReviewCaption(), m_review);
        column->addWidget(m_reviewCaption);
        auto* use = new QPushButton(QStringLiteral("Use These Limits"), m_review);
        auto* keep = new QPushButton(QStringLiteral("Keep Everything"), m_review);
        column->addWidget(row(m_review, {use, keep}));
        line->addLayout(column, 1);
        connect(use, &QPushButton::clicked, m_model, &GeneralPaneModel::useTheseLimits);
        connect(keep, &QPushButton::clicked, m_model, &GeneralPaneModel::keepEverything);
    }
    section->addRow(m_review);

    const std::pair<EntryKind, QString> kinds[] = {{EntryKind::text, QStringLiteral("Keep text for")},
                                                   {EntryKind::image, QStringLiteral("Keep images for")},
                                                   {EntryKind::files, QStringLiteral("Keep file lists for")}};
    for (const auto& [kind, label] : kinds) {
        auto* picker = new QComboBox(content);
        // The choices come from the enum's own table of cases, so a period added there appears in
        // each picker. periodLabel() must then have a label for it.
        for (const auto& [period, raw] : json::EnumCases<RetentionPeriod>::cases)
            picker->addItem(GeneralPaneModel::periodLabel(period), int(period));
        section->addRow(label, picker);
        // kind is copied under its own name because C++17 does not let a lambda capture a
        // structured binding directly. It and picker are held by value, as the loop variables are
        // gone by the time the user chooses something.
        connect(picker, &QComboBox::activated, m_model, [this, picker, kind = kind](int index) {
            m_model->setRetention(kind, RetentionPeriod(picker->itemData(index).toInt()));
        });
        m_retention.emplace_back(kind, picker);
    }
    section->addRow(caption(QStringLiteral("How long is the only thing that decides — there is no limit on how many items "
                                           "are kept. Pinned items are kept whatever this says.")));

    m_storedCount = secondaryText({}, content);
    auto* clearOlder = new QPushButton(QStringLiteral("Clear Older Than"), content);
    auto* olderMenu = new QMenu(clearOlder);
    // This menu has its own fixed list of periods, separate from the table used by the pickers. A
    // new period must be added here by hand to be offered for clearing.
    for (RetentionPeriod period : {RetentionPeriod::day, RetentionPeriod::week, RetentionPeriod::month, RetentionPeriod::quarter})
        olderMenu->addAction(GeneralPaneModel::periodLabel(period), m_model, [this, period] { m_model->clearOlderThan(period); });
    clearOlder->setMenu(olderMenu);
    auto* clearAll = new QPushButton(QStringLiteral("Clear History"), content);
    // As in the export row, the buttons are added after the stretch that row() leaves at the end,
    // which keeps the count on the left and both buttons on the right.
    auto* counts = row(content, {m_storedCount}, false);
    static_cast<QHBoxLayout*>(counts->layout())->addWidget(clearOlder);
    static_cast<QHBoxLayout*>(counts->layout())->addWidget(clearAll);
    section->addRow(counts);
    connect(clearAll, &QPushButton::clicked, m_model, &GeneralPaneModel::clearHistory);

    m_pinnedCount = secondaryText({}, content);
    auto* clearPins = new QPushButton(QStringLiteral("Clear Pins Too"), content);
    m_pinsRow = row(content, {m_pinnedCount, clearPins}, true);
    section->addRow(m_pinsRow);
    connect(clearPins, &QPushButton::clicked, m_model, &GeneralPaneModel::clearHistoryAndPins);

    m_importSummary = secondaryText({}, content);
    auto* importButton = new QPushButton(QStringLiteral("Import…"), content);
    importButton->setAccessibleName(QStringLiteral("Import clipboard history…"));
    section->addRow(row(content, {m_importSummary, importButton}, true));
    connect(importButton, &QPushButton::clicked, m_model, &GeneralPaneModel::openImport);
}

// Sets up only the fixed parts of the section. The rows in the list come from
// refreshExcludedApps(), and the menu is filled by fillExcludeMenu().
void GeneralPreferencesView::buildExcludedApps()
{
    QFormLayout* section = m_form->addSection(QStringLiteral("Excluded Apps"));
    QWidget* content = m_form->widget();
    section->addRow(caption(QStringLiteral(
        "Nothing copied while one of these is the frontmost app is kept: no history entry, and no trigger runs on it.")));
    m_noneExcluded = secondaryText(QStringLiteral("No apps excluded — everything copied is kept."), content);
    section->addRow(m_noneExcluded);
    // The rows live in a container of their own, so they can be deleted and remade without
    // touching the form's rows around them.
    auto* list = new QWidget(content);
    m_excludedColumn = new QVBoxLayout(list);
    m_excludedColumn->setContentsMargins(0, 0, 0, 0);
    m_excludedColumn->setSpacing(6);
    section->addRow(list);
    auto* exclude = new QPushButton(QStringLiteral("Exclude an App…"), content);
    m_excludeMenu = new QMenu(exclude);
    // Filling the menu just before it opens means it offers the apps running at that moment, not
    // those running when the pane was built.
    connect(m_excludeMenu, &QMenu::aboutToShow, this, &GeneralPreferencesView::fillExcludeMenu);
    exclude->setMenu(m_excludeMenu);
    section->addRow(row(content, {exclude}));
}

// Starts by clearing the menu, as it runs on each opening and would otherwise repeat the entries.
// With two addable apps the menu reads app, app, separator, Choose…; with none it holds Choose…
// alone.
void GeneralPreferencesView::fillExcludeMenu()
{
    m_excludeMenu->clear();
    const std::vector<ExcludedApp> running = m_model->addableRunningApps();
    // Each action captures its own copy of app, because the running vector is destroyed when this
    // method returns, before anything can be picked.
    for (const ExcludedApp& app : running)
        m_excludeMenu->addAction(app.name, m_model, [this, app] { m_model->exclude(app); });
    if (!running.empty())
        m_excludeMenu->addSeparator();
    // Queued, so the file dialog opens once the menu has closed.
    m_excludeMenu->addAction(QStringLiteral("Choose…"), m_model, &GeneralPaneModel::chooseApp, Qt::QueuedConnection);
}

// Rebuilds the rows only when the list differs from the one last drawn, kept in m_excludedShown.
// refresh() comes here after any change in the model, so without that check an unrelated checkbox
// would tear down and remake every row. When there is a difference, all rows are replaced, which
// also takes care of a changed order.
void GeneralPreferencesView::refreshExcludedApps()
{
    const std::vector<ExcludedApp>& apps = m_model->excludedApps();
    m_noneExcluded->setVisible(apps.empty());
    if (apps == m_excludedShown)
        return;
    m_excludedShown = apps;
    // Deleting a holder also deletes the labels and button inside it and takes it out of the
    // layout. The pointers left in m_excludedRows are then stale, so the vector has to be cleared
    // before new rows go in.
    for (QWidget* old : m_excludedRows)
        delete old;
    m_excludedRows.clear();
    for (const ExcludedApp& app : apps) {
        auto* holder = new QWidget(m_excludedColumn->parentWidget());
        auto* line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* icon = new QLabel(holder);
        const QIcon shown = m_model->icon(app);
        icon->setPixmap((shown.isNull() ? symbol(QStringLiteral("application")) : shown).pixmap(18, 18));
        // The fixed size keeps the names lined up even when an icon supplies a pixmap smaller than
        // 18 by 18.
        icon->setFixedSize(18, 18);
        line->addWidget(icon);
        auto* column = new QVBoxLayout;
        column->setSpacing(0);
        auto* name = new QLabel(app.name, holder);
        // By default a QLabel guesses whether its text is markup. Plain text makes a name such as
        // <b>Notes</b> show exactly as written.
        name->setTextFormat(Qt::PlainText);
        column->addWidget(name);
        QLabel* id = secondaryText(app.bundleIdentifier, holder);
        QFont small = id->font();
        // The identifier is drawn at four fifths of the label's size, so a 10 point font becomes 8
        // points.
        small.setPointSizeF(small.pointSizeF() * 0.8);
        id->setFont(small);
        column->addWidget(id);
        line->addLayout(column, 1);
        auto* remove = new QToolButton(holder);
        remove->setIcon(symbol(QStringLiteral("minus.circle.fill")));
        remove->setAutoRaise(true);
        remove->setToolTip(QStringLiteral("Keep copies from ") + app.name + QStringLiteral(" again"));
        // Copied out because app refers to an element of the model's own list, which may have
        // changed by the time the button is clicked.
        const QString identifier = app.bundleIdentifier;
        // The connection is queued because removing an app can lead back to refreshExcludedApps(),
        // which deletes this very button. Waiting for the event loop lets the click finish before
        // its sender is destroyed.
        connect(remove, &QToolButton::clicked, m_model, [this, identifier] { m_model->removeExcluded(identifier); },
                Qt::QueuedConnection);
        line->addWidget(remove);
        m_excludedColumn->addWidget(holder);
        m_excludedRows.push_back(holder);
    }
}

// Copies the model's state into the widgets and never writes to the model. It sets everything on
// each call instead of tracking what changed, so it can run at any time after build(), and a new
// widget that shows state needs a line here.
void GeneralPreferencesView::refresh()
{
    const Settings& settings = m_model->settings();

    const std::optional<QString> warning = m_model->loadWarningText();
    m_warningSection->setVisible(warning.has_value());
    m_warningText->setText(warning.value_or(QString()));
    // The backup is separate from the warning. If there is a warning but no backup, the section
    // shows its text and Dismiss, while the caption and Reveal Copy stay hidden.
    const std::optional<QString> backup = m_model->backupCaption();
    m_backupCaption->setText(richText(backup.value_or(QString())));
    m_backupCaption->setVisible(backup.has_value());
    m_revealCopy->setVisible(backup.has_value());

    // Blocking the signals stops toggled from reaching the model's setters. Otherwise showing a
    // value would count as an edit and could set off another changed and another refresh.
    const auto setChecked = [](QCheckBox* box, bool on) {
        const QSignalBlocker blocker(box);
        box->setChecked(on);
    };
    setChecked(m_launchAtLogin, m_model->launchAtLogin());
    m_overlayRecorder->setShortcut(settings.overlayShortcut);
    m_collectRecorder->setShortcut(settings.collectShortcut);
    // When the model has no trouble to report, the empty string clears whatever note an earlier
    // refresh left.
    m_overlayRecorder->setNote(m_model->chordTrouble(Settings::AppChord::overlay).value_or(QString()));
    m_collectRecorder->setNote(m_model->chordTrouble(Settings::AppChord::collect).value_or(QString()));
    setChecked(m_automaticallyPaste, settings.automaticallyPaste);
    setChecked(m_showHints, settings.showShortcutHints);
    setChecked(m_sticky, settings.stickyOverlay);
    m_position->setText(m_model->positionText());
    m_centreAgain->setEnabled(m_model->canCentreAgain());

    setChecked(m_appendOnDoubleCopy, settings.appendOnDoubleCopy);
    const std::optional<QString> trouble = m_model->doubleCopyTrouble();
    m_doubleCopyTrouble->setMessage(trouble.value_or(QString()));
    m_doubleCopyTrouble->setVisible(trouble.has_value());

    setChecked(m_showIcon, settings.showMenuBarIcon);

    m_itemSummary->setText(m_model->itemSummary());
    m_export->setEnabled(m_model->canExport());
    m_export->setToolTip(m_model->exportHelp());

    {
        const QSignalBlocker blocker(m_unlockWindow);
        // findData turns the stored value into a position: UnlockWindow::hour was added second, so
        // it gives index 1. A value with no matching item gives -1, which leaves the box with
        // nothing selected.
        m_unlockWindow->setCurrentIndex(m_unlockWindow->findData(int(settings.secretUnlockWindow)));
    }
    m_unlockedRow->setVisible(m_model->secretsUnlocked());

    m_review->setVisible(m_model->needsRetentionReview());
    m_reviewText->setText(m_model->retentionReviewText());
    m_reviewCaption->setText(m_model->retentionReviewCaption());
    for (const auto& [kind, picker] : m_retention) {
        const QSignalBlocker blocker(picker);
        picker->setCurrentIndex(picker->findData(int(m_model->retention(kind))));
    }
    m_storedCount->setText(m_model->storedCountText());
    // With no pinned items the whole row goes, so the button for clearing pins is offered only
    // when there is something for it to clear.
    m_pinsRow->setVisible(m_model->pinnedCount() > 0);
    m_pinnedCount->setText(m_model->pinnedCountText());
    m_importSummary->setText(m_model->importSummary());
    // Has to come after the rows' container and the "No apps excluded" label exist, which build()
    // guarantees by calling buildExcludedApps() before the first refresh.
    refreshExcludedApps();

    setChecked(m_checkAutomatically, settings.checkForUpdatesAutomatically);
    m_checkNow->setEnabled(m_model->canCheckForUpdates());
    m_checking->setVisible(m_model->isCheckingForUpdates());
    m_updateStatus->setText(richText(m_model->updateStatus()));
}

} // namespace qb
