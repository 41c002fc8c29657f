#include "app/Application.h"

#include "api/APIDocsPage.h"
#include "api/APIKeyStore.h"
#include "api/APIServer.h"
#include "api/APIStateResources.h"
#include "api/MCPStateEndpoint.h"
#include "app/AppDelegate.h"
#include "app/Console.h"
#include "app/QuitSignals.h"
#include "hotkey/HotKeyRegistry.h"
#include "platform/linux/DBusInstanceBus.h"
#include "platform/linux/LinuxDesktopAppearance.h"
#include "platform/linux/LinuxSessionEvents.h"
#include "platform/linux/PamAuthenticator.h"
#include "platform/linux/SecretServiceKeychain.h"
#include "platform/linux/X11HotKeys.h"
#include "store/AppState.h"
#include "store/SecretStore.h"
#include "ui/ItemTransferController.h"
#include "ui/ItemTransferPanels.h"
#include "ui/Toast.h"
#include "update/UpdateChecker.h"
#include "util/AppIdentity.h"

#include <QApplication>

namespace qb::application {

namespace {

// The clipboard, the chords and the key watching are X11's, also under XWayland. Without any
// display Qt would stop at once; the program serves its API all the same.
void choosePlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        if (!qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "xcb");
        else if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Off screen there is no graphics context for the notices' Quick window to draw with.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
}

// The services the process keeps for its whole run, made once this process is the only instance.
struct Services {
    std::shared_ptr<Keychain> keychain = std::make_shared<SecretServiceKeychain>();
    std::shared_ptr<SessionEvents> sessionEvents = std::make_shared<LinuxSessionEvents>();
    LinuxDesktopAppearance appearance;
    X11HotKeys hotKeys;
    HotKeyRegistry chords{hotKeys};
    std::shared_ptr<Notices> notices;
    DialogItemTransferPanels itemPanels;
    std::unique_ptr<ItemTransferController> items;

    Services()
    {
        SecretStore::setShared(std::make_unique<SecretStore>(SecretStore::Services{
            identity::dataFolder(), keychain, std::make_shared<PamAuthenticator>(), sessionEvents}));
        APIKeyStore::setShared(std::make_unique<APIKeyStore>(keychain));
    }

    // What needs the state, made once it has loaded.
    void start(AppState& state)
    {
        notices = std::make_shared<Toast>(state, &appearance);
        items = std::make_unique<ItemTransferController>(*notices, itemPanels);
        APIServer::setShared(std::make_unique<APIServer>(
            APIKeyStore::shared(),
            [&state, notices = notices](quint16 port) {
                // No clipboard or paste queue is part of this build yet: the API refuses what needs them.
                auto resources = std::make_shared<APIStateResources>(APIStateResources::Services{
                    state, nullptr, nullptr, notices, UpdateChecker::currentVersion(), port});
                return APIRouter::Services{resources, std::make_shared<APIDocsPage>(UpdateChecker::currentVersion()),
                                           std::make_shared<MCPStateEndpoint>(resources)};
            },
            notices));
    }

    // Let go in order while the application object still exists.
    ~Services()
    {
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
    choosePlatform();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(identity::productName));
    QApplication::setApplicationVersion(UpdateChecker::currentVersion());
    // The program lives beside the desktop: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &application, &QCoreApplication::quit);

    if (QGuiApplication::platformName() != u"xcb")
        console::say(QStringLiteral("no X11 display, so nothing is shown on screen"));

    // Decided before the state exists: a launch that hands over never reads or writes the data folder.
    DBusInstanceBus instances;
    if (const std::optional<int> status = handOff(instances, paths))
        return *status;

    if (!SecretServiceKeychain::serviceReachable())
        console::say(QStringLiteral("no keyring on the session bus, so secret variables and the API key cannot be kept"));

    Services services;
    AppState& state = AppState::shared();
    services.start(state);

    AppDelegate delegate(state, {
                                    .instances = &instances,
                                    // Without X there is nothing to grab chords from.
                                    .hotKeys = QGuiApplication::platformName() == u"xcb" ? &services.chords : nullptr,
                                    .api = &APIServer::shared(),
                                    .notices = services.notices,
                                    .importItems =
                                        [&services, &state](const QString& path) {
                                            // After the launch that handed the file over has its answer:
                                            // an alert about the file must not keep it waiting.
                                            QMetaObject::invokeMethod(
                                                services.items.get(),
                                                [&services, &state, path] { services.items->open(path, state); },
                                                Qt::QueuedConnection);
                                        },
                                });
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::willTerminate);
    delegate.launch();
    // A first launch opens its own files as a later launch's are opened.
    delegate.openFiles(paths);
    const int status = QApplication::exec();
    APIServer::shared().stop();
    return status;
}

} // namespace qb::application
