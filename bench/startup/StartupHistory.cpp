// Writes the data folder of a long-used installation for the start-up benchmark: the
// configuration with the API on and retention reviewed, a mixed history of COUNT entries with
// its image files, all through the program's own writers. Inside a session with a keyring it
// also stores an API key there and prints it.
//   bench_startup_history COUNT DATA_FOLDER PORT
#include "api/APIKeyStore.h"
#include "platform/linux/SecretServiceKeychain.h"
#include "store/AppState.h"
#include "store/DataFile.h"

#include "MixedHistory.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

using namespace qb;

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    bool countRead = false, portRead = false;
    const int count = arguments.value(1).toInt(&countRead);
    const auto port = quint16(arguments.value(3).toUShort(&portRead));
    if (arguments.size() != 4 || !countRead || !portRead || count < 0) {
        std::fputs("usage: bench_startup_history COUNT DATA_FOLDER PORT\n", stderr);
        return 2;
    }
    const QString folder = arguments.at(2);

    AppState state(AppState::Environment{.dataFolder = folder});
    Settings settings = state.settings();
    settings.api = {true, port};
    settings.hasReviewedRetention = true;
    settings.hasFinishedOnboarding = true;
    state.setSettings(settings);

    // Recent enough that nothing has expired, with no more images and pins than the limits keep.
    const std::deque<Entry> history = bench::makeHistory(count, {.newest = QDateTime::currentDateTimeUtc(),
                                                                 .images = 50,
                                                                 .pins = int(HistoryPins::maxPins),
                                                                 .filesAndLists = true});
    const QByteArray pixels(4096, '\x5a');
    QDir(folder).mkpath(QStringLiteral("images"));
    for (const Entry& entry : history)
        if (const auto& image = entry.current().image)
            DataFile::write(pixels, QDir(folder).filePath(QStringLiteral("images/") + image->file));
    state.setHistory(history);
    state.files().saveAll();

    if (SecretServiceKeychain::serviceReachable()) {
        const QString key = APIKeyStore::make();
        SecretServiceKeychain keychain;
        if (keychain.store(APIKeyStore::keychainService(), QString::fromLatin1(APIKeyStore::keychainAccount), key.toUtf8(),
                           APIKeyStore::keychainLabel())
                .ok())
            std::printf("%s\n", key.toUtf8().constData());
    }
    return 0;
}
