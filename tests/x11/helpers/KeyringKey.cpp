// Puts an API key into the keyring on the session bus it runs on, where the program looks for
// its key, so that an end-to-end test can send keyed requests. Prints "stored" once it is there.
#include "api/APIKeyStore.h"
#include "platform/linux/SecretServiceKeychain.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s KEY\n", argv[0]);
        return 2;
    }
    qb::SecretServiceKeychain keychain;
    const qb::Keychain::Result stored =
        keychain.store(qb::APIKeyStore::keychainService(), QString::fromLatin1(qb::APIKeyStore::keychainAccount),
                       QByteArray(argv[1]), qb::APIKeyStore::keychainLabel());
    if (stored.status != qb::Keychain::Status::success) {
        std::fprintf(stderr, "%s\n", qPrintable(qb::Keychain::describe(stored)));
        return 1;
    }
    std::puts("stored");
    return 0;
}
