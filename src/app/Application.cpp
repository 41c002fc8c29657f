#include "app/Application.h"

#include "api/openapi/APIDocsPage.h"
#include "api/APIKeyStore.h"
#include "api/APIServer.h"
#include "api/resources/APIStateResources.h"
#include "api/mcp/MCPStateEndpoint.h"
#include "app/AbbreviationPaneControl.h"
#include "app/AppDelegate.h"
#include "app/ClipboardCommands.h"
#include "app/Console.h"
#include "app/ExitSave.h"
#include "app/PlatformChoice.h"
#include "app/QuitSignals.h"
#include "hotkey/HotKeyRegistry.h"
#include "hotkey/ShortcutRunner.h"
#include "import/ImportSources.h"
#include "clipboard/AbbreviationWatcher.h"
#include "clipboard/ClipboardCoordinator.h"
#include "clipboard/ClipboardMonitor.h"
#include "clipboard/KeyboardDoubleCopyWatcher.h"
#include "clipboard/PasteQueue.h"
#include "clipboard/PasteWatcher.h"
#include "clipboard/Paster.h"
#include "platform/linux/AutostartLoginItem.h"
#include "platform/linux/CanberraSoundPlayer.h"
#include "platform/linux/DBusInstanceBus.h"
#include "platform/linux/FreedesktopFileManager.h"
#include "platform/linux/LinuxDesktopAppearance.h"
#include "platform/linux/LinuxSessionEvents.h"
#include "platform/linux/PamAuthenticator.h"
#include "platform/linux/SecretServiceKeychain.h"
#include "platform/linux/TesseractTextRecognizer.h"
#include "platform/linux/X11DisplayProbe.h"
#include "platform/linux/X11HotKeys.h"
#include "platform/linux/X11KeySynthesizer.h"
#include "platform/linux/X11KeyWatcher.h"
#include "platform/linux/X11Pasteboard.h"
#include "platform/linux/X11Workspace.h"
#include "store/AppState.h"
#include "store/SecretStore.h"
#include "ui/onboarding/Onboarding.h"
#include "ui/overlay/OverlayController.h"
#include "ui/overlay/OverlayOperations.h"
#include "ui/tray/StatusItemController.h"
#include "ui/windows/ItemTransferController.h"
#include "ui/windows/ItemTransferPanels.h"
#include "ui/preferences/Alerts.h"
#include "ui/preferences/advanced/AdvancedPreferencesView.h"
#include "ui/preferences/appearance/AppearancePreferencesView.h"
#include "ui/preferences/general/GeneralPreferencesView.h"
#include "ui/notices/Sounds.h"
#include "ui/preferences/sounds/SoundsPreferencesView.h"
#include "ui/preferences/abbreviations/AbbreviationsPreferencesView.h"
#include "ui/preferences/actions/ActionsPreferencesView.h"
#include "ui/preferences/triggers/TriggersPreferencesView.h"
#include "ui/preferences/variables/VariablesPreferencesView.h"
#include "ui/windows/ImportView.h"
#include "ui/preferences/PaneKit.h"
#include "ui/preferences/PreferencesController.h"
#include "ui/windows/QuitRequest.h"
#include "ui/windows/PasswordFields.h"
#include "ui/windows/ReturnKey.h"
#include "ui/preferences/ShortcutRecorder.h"
#include "ui/preferences/shortcuts/ShortcutsPreferencesView.h"
#include "ui/notices/Toast.h"
#include "ui/onboarding/TutorialController.h"
#include "ui/windows/UpdateWindow.h"
#include "ui/overlay/RowValues.h"
#include "update/BundleVerifier.h"
#include "update/UpdateChecker.h"
#include "update/UpdateInstaller.h"
#include "util/AppIdentity.h"

#include <QApplication>
#include <QSessionManager>
#include <QTimer>

#include <memory>

namespace qb::application {

namespace {

/// The first run's import step, through the import window.
class WindowHistoryImport : public HistoryImport {
public:
    explicit WindowHistoryImport(AppState& state) : m_state(state) {}
    [[nodiscard]] bool hasSources() const override
    {
        return !ImportSources::installed(ImportEnvironment::system()).empty();
    }
    void show(const std::function<void()>& then) override { ImportController::shared().show(m_state, then); }

private:
    AppState& m_state;
};

/// The overlay as the overlay chord reaches it.
class ChordOverlay : public GlobalChords::Overlay {
public:
    explicit ChordOverlay(OverlayController& controller) : m_controller(controller) {}
    [[nodiscard]] bool isVisible() const override { return m_controller.isVisible(); }
    void show() override { m_controller.show(); }
    void hide(bool returningFocus) override { m_controller.hide(returningFocus); }

private:
    OverlayController& m_controller;
};

/// The shortcut bindings as their chords reach them.
class ChordShortcuts : public GlobalChords::ShortcutRunner {
public:
    explicit ChordShortcuts(const qb::ShortcutRunner& runner) : m_runner(runner) {}
    void run(const ShortcutBinding& binding) override { m_runner.run(binding); }

private:
    const qb::ShortcutRunner& m_runner;
};

// The program is an X11 client also in a Wayland session, where XWayland shows it only what the
// compositor shares with X11 applications.
bool waylandSession()
{
    return qgetenv("XDG_SESSION_TYPE") == "wayland" || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

/// Qt's own ways of quitting (the session manager's end of the session, a quit() anywhere) come
/// as a Quit event to the application: they take the program's one quit path, which also
/// dismisses what is open and stops the scripts that would hold the end back.
class QuitEvents : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != QCoreApplication::instance() || event->type() != QEvent::Quit)
            return false;
        quitRequest::quit();
        return true;
    }
};

// The clipboard, the chords and the key watching are X11's, also under XWayland. Without a
// display that answers Qt would stop at once; the program serves its API all the same.
platformChoice::Choice choosePlatform(x11::DisplayProbe& probe)
{
    platformChoice::Choice choice = platformChoice::choose({
        .asked = qgetenv("QT_QPA_PLATFORM"),
        .display = qgetenv("DISPLAY"),
        .waylandSession = waylandSession(),
        .displayAnswers = [&probe](const QByteArray& display) { return probe.answers(display); },
    });
    if (!choice.line.isEmpty())
        console::say(choice.line);
    qputenv("QT_QPA_PLATFORM", choice.platform);
    // The Quick surfaces (overlay, notices, tutorial card) are flat panels that the software
    // renderer draws quickly; an OpenGL context would load the desktop's graphics driver into a
    // program that otherwise stays small (under Mesa's software GL, tens of MiB and a handful of
    // threads). Off screen there is no graphics context at all. QT_QUICK_BACKEND still chooses.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    return choice;
}

// The services the process keeps for its whole run, made once this process is the only instance.
struct Services {
    std::shared_ptr<Keychain> keychain = std::make_shared<SecretServiceKeychain>();
    std::shared_ptr<SessionEvents> sessionEvents = std::make_shared<LinuxSessionEvents>();
    LinuxDesktopAppearance appearance;
    X11HotKeys hotKeys;
    HotKeyRegistry chords{hotKeys};
    std::shared_ptr<Notices> notices;
    std::unique_ptr<OverlayController> overlay;
    std::unique_ptr<ChordOverlay> chordOverlay;
    std::unique_ptr<OverlayOperations> overlayOperations;
    std::unique_ptr<ShortcutRunner> shortcutRunner;
    std::unique_ptr<ChordShortcuts> chordShortcuts;
    std::unique_ptr<TutorialController> tutorial;
    std::unique_ptr<StatusItemController> statusItem;
    // One reading of the server's time serves the clipboard's claims and the activations.
    std::shared_ptr<X11ServerClock> serverClock = std::make_shared<X11ServerClock>();
    X11Pasteboard pasteboard{serverClock};
    X11Workspace workspace{std::make_unique<DesktopEntries>(), serverClock};
    std::unique_ptr<ClipboardMonitor> clipboard;
    X11KeySynthesizer keySynthesizer;
    X11KeyWatcher keyWatcher{[this] { return keySynthesizer.clientBase(); }};
    std::unique_ptr<Paster> paster;
    std::unique_ptr<PasteWatcher> pasteWatcher;
    std::unique_ptr<PasteQueue> pasteQueue;
    TesseractTextRecognizer recognizer;
    std::unique_ptr<ClipboardCoordinator> coordinator;
    std::unique_ptr<ClipboardCommands> clipboardCommands;
    std::unique_ptr<WindowHistoryImport> historyImport;
    std::unique_ptr<OnboardingController> onboarding;
    AutostartLoginItem loginItem;
    DialogItemTransferPanels itemPanels;
    std::unique_ptr<ItemTransferController> items;
    FreedesktopFileManager fileManager;
    DialogAlerts alerts;
    std::unique_ptr<Sounds> sounds;
    std::unique_ptr<KeyboardDoubleCopyWatcher> doubleCopy;
    std::unique_ptr<AbbreviationWatcher> abbreviations;
    std::unique_ptr<AbbreviationPaneControl> abbreviationControl;

    Services()
    {
        SecretStore::setShared(std::make_unique<SecretStore>(SecretStore::Services{
            identity::dataFolder(), keychain, std::make_shared<PamAuthenticator>(), sessionEvents}));
        APIKeyStore::setShared(std::make_unique<APIKeyStore>(keychain));
    }

    // What needs the state, made once it has loaded.
    void start(AppState& state)
    {
        AppIcons::shared().setLookup([this](const QString& identifier) { return workspace.iconName(identifier); });
        notices = std::make_shared<Toast>(state, &appearance);
        QObject::connect(&SecretStore::shared(), &SecretStore::staleKeyFound, &SecretStore::shared(),
                         [notices = notices](const QString& message) {
                             qWarning().noquote() << QStringLiteral("Quillbarrow: %1").arg(message);
                             notices->show(message, Notices::Tone::failure, 8.0);
                         });
        sounds = std::make_unique<Sounds>(state, std::make_shared<CanberraSoundPlayer>());
        startClipboard(state);
        startKeyboard(state);
        items = std::make_unique<ItemTransferController>(*notices, itemPanels);
        APIServer::setShared(std::make_unique<APIServer>(
            APIKeyStore::shared(),
            [&state, notices = notices, monitor = clipboard.get(), queue = pasteQueue.get(),
             coordinator = coordinator.get()](quint16 port) {
                auto resources = std::make_shared<APIStateResources>(APIStateResources::Services{
                    state, monitor, queue, notices, UpdateChecker::currentVersion(), port,
                    [coordinator] { coordinator->toggleRecording(); }});
                return APIRouter::Services{resources, std::make_shared<APIDocsPage>(UpdateChecker::currentVersion()),
                                           std::make_shared<MCPStateEndpoint>(resources)};
            },
            notices));
        UpdateInstaller::setShared(std::make_unique<UpdateInstaller>(UpdateInstaller::Options{
            .publicKey = BundleVerifier::buildPublicKey(),
            .quit = [] { quitRequest::quit(); },
        }));
        UpdateChecker::setShared(std::make_unique<UpdateChecker>(UpdateChecker::Services{
            state, notices, std::make_shared<WidgetUpdatePrompts>(state), UpdateInstaller::shared()}));
        startPreferences(state);
        overlay = std::make_unique<OverlayController>(
            state, OverlayController::Services{.workspace = &workspace, .appearance = &appearance, .hotKeys = &hotKeys});
        chordOverlay = std::make_unique<ChordOverlay>(*overlay);
        shortcutRunner = std::make_unique<ShortcutRunner>(
            state, ShortcutRunner::Services{
                       .showCommand = [this](const QString& command) { overlay->showCommand(command); },
                       .dismissForHotKey = [this] { return overlay->dismissForHotKey(); },
                       .runAction =
                           [this](const Action& action, const QString& text,
                                  const std::optional<Workspace::Application>& into) { coordinator->run(action, text, into); },
                       .clipboardText = [this] { return clipboard->keptText(); },
                       .playActionSound = [this] { sounds->play(SoundEvent::action); },
                       .notices = notices.get()});
        chordShortcuts = std::make_unique<ChordShortcuts>(*shortcutRunner);
        // The overlay's row actions, pipelines, pages and keys.
        overlayOperations = std::make_unique<OverlayOperations>(*overlay, state,
                              OverlayOperations::Services{
                                  .coordinator = *coordinator,
                                  .lists = *pasteQueue,
                                  .pasteboard = pasteboard,
                                  .paster = paster.get(),
                                  .notices = notices,
                                  .images = &state.imageStore(),
                                  .runner = shortcutRunner.get(),
                                  .showPreferences = [] { PreferencesController::shared().show(); },
                              });
        tutorial = std::make_unique<TutorialController>(
            state, TutorialController::Services{.overlay = overlay.get(),
                                                .appearance = &appearance,
                                                .keepClear = [] { return PreferencesController::shared().screenAreas(); },
                                                .makeRoom = [](const QRect& card) {
                                                    return PreferencesController::shared().moveClearOf(card);
                                                }});
        // The desktop places a new window after it is shown, often not where it was asked to be.
        QObject::connect(&PreferencesController::shared(), &PreferencesController::placed, tutorial.get(),
                         &TutorialController::reposition);
        statusItem = std::make_unique<StatusItemController>(
            state, StatusItemController::Services{
                       .overlay = overlay.get(),
                       .clipboard = clipboardCommands.get(),
                       .tutorial = tutorial.get(),
                       .showPreferences = [] { PreferencesController::shared().show(); },
                       .showActions = [] { PreferencesController::shared().show(PreferencesTab::actions); },
                       .checkForUpdates = [] { UpdateChecker::shared()->check(true); }});
        ImportController::shared().setNotices(notices);
        historyImport = std::make_unique<WindowHistoryImport>(state);
        onboarding = std::make_unique<OnboardingController>(state, tutorial.get(), historyImport.get());
    }

    // The clipboard, watched for copies and written through one monitor so that its poll never
    // takes the program's own writes for copies; the coordinator turns copies into entries
    // once the launch starts it.
    void startClipboard(AppState& state)
    {
        clipboard = std::make_unique<ClipboardMonitor>(pasteboard, state.imageStore());
        clipboard->creditCopiesTo(workspace);
        paster = std::make_unique<Paster>(Paster::Services{.keys = keySynthesizer,
                                                           .workspace = &workspace,
                                                           .pasteSound = [this] { sounds->play(SoundEvent::paste); },
                                                           .pasteboard = &pasteboard});
        pasteWatcher = std::make_unique<PasteWatcher>(keyWatcher);
        pasteQueue = std::make_unique<PasteQueue>(*clipboard, *pasteWatcher, notices);
        state.setListProgress(pasteQueue.get());
        coordinator = std::make_unique<ClipboardCoordinator>(
            state, ClipboardCoordinator::Services{
                       .monitor = *clipboard,
                       .notices = notices,
                       .pasteQueue = pasteQueue.get(),
                       .recognizer = &recognizer,
                       .playSound = [this](SoundEvent event) { sounds->play(event); },
                       .paste = [this](const std::optional<Workspace::Application>& into) { paster->paste(into); }});
        clipboardCommands = std::make_unique<ClipboardCommands>(*coordinator, &workspace);
    }

    // The watchers of typing, over the key watcher and the paster of the copy road. Without an
    // X display they report that the keyboard cannot be watched when asked to watch it.
    void startKeyboard(AppState& state)
    {
        // Started by the launch with what a double copy does.
        doubleCopy = std::make_unique<KeyboardDoubleCopyWatcher>(keyWatcher);
        abbreviations = std::make_unique<AbbreviationWatcher>(
            state, AbbreviationWatcher::Services{keyWatcher, *paster, &workspace, notices,
                                                 [this] { sounds->play(SoundEvent::abbreviation); }});
        abbreviationControl = std::make_unique<AbbreviationPaneControl>(*abbreviations);
    }

    void startPreferences(AppState& state)
    {
        auto preferences = std::make_unique<PreferencesController>(state);
        preferences->setPane(PreferencesTab::general, [this](AppState& s) -> QWidget* {
            return new GeneralPreferencesView(
                s, {.loginItem = &loginItem,
                    .doubleCopy = doubleCopy.get(),
                    .updates = UpdateChecker::shared(),
                    .secrets = &SecretStore::shared(),
                    .fileManager = &fileManager,
                    .alerts = &alerts,
                    .notices = notices.get(),
                    .exportItems = [this](AppState& st) { items->exportItems(st); },
                    .importItems = [this](AppState& st) { items->importItems(st); },
                    .workspace = &workspace,
                    .importSources =
                        [] {
                            QStringList names;
                            for (const auto& source : ImportSources::installed(ImportEnvironment::system()))
                                names.append(source->name());
                            return names;
                        },
                    .showImport = [](AppState& st) { ImportController::shared().show(st); },
                    .refusedChords = &chords.refused()});
        });
        preferences->setPane(PreferencesTab::actions, [this](AppState& s) -> QWidget* {
            return new ActionsPreferencesView(s, &pasteboard);
        });
        preferences->setPane(PreferencesTab::triggers, [this](AppState& s) -> QWidget* {
            return new TriggersPreferencesView(s, &pasteboard);
        });
        preferences->setPane(PreferencesTab::abbreviations, [this](AppState& s) -> QWidget* {
            return new AbbreviationsPreferencesView(s, abbreviationControl.get());
        });
        preferences->setPane(PreferencesTab::variables, [](AppState& s) -> QWidget* { return new VariablesPreferencesView(s); });
        preferences->setPane(PreferencesTab::shortcuts, [this](AppState& s) -> QWidget* {
            return new ShortcutsPreferencesView(s, [] { PreferencesController::shared().show(PreferencesTab::general); },
                                                &chords.refused());
        });
        preferences->setPane(PreferencesTab::appearance, [this](AppState& s) -> QWidget* {
            return new AppearancePreferencesView(s, &appearance);
        });
        preferences->setPane(PreferencesTab::sounds, [this](AppState& s) -> QWidget* {
            return new SoundsPreferencesView(
                s, {.available = [] { return Sounds::available(); },
                    .play = [this](const QString& name) { sounds->play(name); }});
        });
        preferences->setPane(PreferencesTab::advanced, [this](AppState& s) -> QWidget* {
            return new AdvancedPreferencesView(s, {.keys = &APIKeyStore::shared(),
                                                   .server = &APIServer::shared(),
                                                   .pasteboard = &pasteboard,
                                                   .alerts = &alerts,
                                                   .notices = notices.get()});
        });
        PreferencesController::setShared(std::move(preferences));
    }

    // Let go in order while the application object still exists.
    ~Services()
    {
        // The notices' window goes with the last holder; the import window's controller lives on.
        ImportController::shared().setNotices(nullptr);
        AppIcons::shared().setLookup([](const QString&) { return std::optional<QString>(); });
        onboarding.reset();
        historyImport.reset();
        statusItem.reset();
        tutorial.reset();
        abbreviationControl.reset();
        abbreviations.reset();
        doubleCopy.reset();
        chordShortcuts.reset();
        shortcutRunner.reset();
        chordOverlay.reset();
        // The panel's QML reaches the operations' objects, so it goes with the controller first.
        overlay->keyHandler = nullptr;
        overlay->preparePanel = nullptr;
        overlay->deletePanel();
        overlayOperations.reset();
        overlay.reset();
        clipboardCommands.reset();
        coordinator.reset();
        pasteQueue.reset();
        AppState::shared().setListProgress(nullptr);
        pasteWatcher.reset();
        paster.reset();
        PreferencesController::setShared(nullptr);
        sounds.reset();
        UpdateChecker::setShared(nullptr);
        UpdateInstaller::setShared(nullptr);
        APIServer::setShared(nullptr);
        APIKeyStore::setShared(nullptr);
        SecretStore::setShared(nullptr);
    }
};

} // namespace

std::optional<int> handOff(InstanceBus& instances, const QStringList& paths)
{
    switch (instances.claim()) {
    case InstanceBus::Claim::claimed:
        return std::nullopt;
    case InstanceBus::Claim::noBus:
        console::say(QStringLiteral("no session bus, running as the only instance"));
        return std::nullopt;
    case InstanceBus::Claim::taken:
        if (const std::optional<QString> failure = instances.handOver(paths)) {
            console::say(QStringLiteral("the running instance did not answer (%1)").arg(*failure));
            return 1;
        }
        return 0;
    }
    return std::nullopt;
}

int run(int& argc, char** argv, const QStringList& paths)
{
    // Let go once the application has its own connection, so the X server never finds itself
    // without clients in between.
    auto probe = std::make_unique<x11::DisplayProbe>();
    const platformChoice::Choice platform = choosePlatform(*probe);
    QApplication application(argc, argv);
    probe.reset();
    if (const QString line = platformChoice::lineOnceStarted(platform, QGuiApplication::platformName()); !line.isEmpty())
        console::say(line);
    QApplication::setApplicationName(QString::fromLatin1(identity::productName));
    QApplication::setApplicationVersion(UpdateChecker::currentVersion());
    // The program lives beside the desktop: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    // Before any window: the wheel over a setting scrolls, the keyboard scrolls to its control,
    // Return presses the focused button, and a password field's characters stay its own.
    paneKit::installInputRules();
    ReturnKey::install(application);
    PasswordFields::install();

    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &application, [] { quitRequest::quit(); });
    QuitEvents quitEvents;
    application.installEventFilter(&quitEvents);

    const bool onX11 = QGuiApplication::platformName() == u"xcb";

    // Decided before the state exists: a launch that hands over never reads or writes the data folder.
    DBusInstanceBus instances;
    if (const std::optional<int> status = handOff(instances, paths))
        return *status;

    if (onX11 && waylandSession())
        console::say(QStringLiteral(
            "in a Wayland session, so the overlay's chord, abbreviations, Ctrl+C Ctrl+C and pasting back work "
            "in X11 applications only, and a copy made in a Wayland application is seen only once the desktop "
            "hands it to X11 applications (with sway, when an X11 window next has the focus)"));

    if (!SecretServiceKeychain::serviceReachable())
        console::say(QStringLiteral("no keyring on the session bus, so secret variables and the API key cannot be kept"));

    Services services;
    AppState& state = AppState::shared();
    services.start(state);

    // Nobody could answer the first run's questions off screen: they wait for a run with a display.
    const bool onScreen = QGuiApplication::platformName() != u"offscreen";
    AppDelegate delegate(state, {
                                    .instances = &instances,
                                    .statusItem = services.statusItem.get(),
                                    // Without X there is nothing to grab chords from.
                                    .hotKeys = QGuiApplication::platformName() == u"xcb" ? &services.chords : nullptr,
                                    .chordTargets = {.overlay = services.chordOverlay.get(),
                                                     .collector = services.clipboardCommands.get(),
                                                     .shortcuts = services.chordShortcuts.get()},
                                    .clipboard = services.coordinator.get(),
                                    .watchDoubleCopies =
                                        [&services, &state](QPointer<ClipboardCoordinator> clipboard) {
                                            KeyboardDoubleCopyWatcher* watcher = services.doubleCopy.get();
                                            watcher->onDoubleCopy = [watcher, clipboard] {
                                                if (clipboard)
                                                    clipboard->appendNextCopy(watcher->secondPressTime());
                                            };
                                            watcher->onFirstPress = [clipboard](std::uint32_t pressTime) {
                                                if (clipboard)
                                                    clipboard->copyChordPressed(pressTime);
                                            };
                                            watcher->onAbandoned = [clipboard] {
                                                if (clipboard)
                                                    clipboard->doubleCopyAbandoned();
                                            };
                                            watcher->start(state);
                                        },
                                    .api = &APIServer::shared(),
                                    .notices = services.notices,
                                    .updates = UpdateChecker::shared(),
                                    .importItems =
                                        [&services, &state](const QString& path) {
                                            // After the launch that handed the file over has its answer:
                                            // an alert about the file must not keep it waiting.
                                            QMetaObject::invokeMethod(
                                                services.items.get(),
                                                [&services, &state, path] { services.items->open(path, state); },
                                                Qt::QueuedConnection);
                                        },
                                    .onboarding = onScreen ? services.onboarding.get() : nullptr,
                                    .abbreviations = services.abbreviations.get(),
                                    .alerts = &services.alerts,
                                });
    // A quit the user asked for saves first, and asks when that fails.
    quitRequest::setQuitCheck([&delegate] { return delegate.mayQuit(); });
    // One save for every way out: a quit (tray, Preferences, a signal, the session's end) on its
    // way out of the main loop, and a display that goes away before the main loop hears of it;
    // the second to come finds everything saved.
    exitSave::arm([&delegate] { delegate.willTerminate(); });
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &delegate, [] { exitSave::run(); });
    // The session's end: the machine going down quits; the session manager's request to save
    // first (which the user may still call off) saves, and its end of the session is a Quit event.
    QObject::connect(services.sessionEvents.get(), &SessionEvents::sessionEnding, &application,
                     [] { quitRequest::quit(); });
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &delegate,
                     [&delegate](QSessionManager&) { delegate.saveEverything(); });
    // A chord being recorded must reach the recorder, not fire.
    if (QGuiApplication::platformName() == u"xcb")
        ShortcutRecorder::setSuspension(&services.chords);
    // The launch runs inside the main loop: a quit that comes while the first run waits in a
    // dialog ends that dialog's loop and the program with it.
    QTimer::singleShot(0, &delegate, [&delegate, &paths] {
        delegate.launch();
        // A first launch opens its own files as a later launch's are opened.
        delegate.openFiles(paths);
    });
    const int status = QApplication::exec();
    quitRequest::setQuitCheck(nullptr);
    ShortcutRecorder::setSuspension(nullptr);
    APIServer::shared().stop();
    return status;
}

} // namespace qb::application
