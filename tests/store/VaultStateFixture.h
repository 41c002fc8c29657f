#pragma once

#include "StateFixture.h"

#include "models/ListProgressSource.h"
#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryOwnerAuthenticator.h"
#include "store/SecretStore.h"

#include <chrono>

namespace qbtest {

/// A list being dealt out, as the paste queue would report it.
class FakeListProgress : public qb::ListProgressSource {
public:
    std::optional<qb::ListProgress> progress() const override { return current; }
    std::optional<qb::ListProgress> current;
};

/// A state with a vault of its own (in-memory keyring, an owner who says yes) and a list
/// being dealt out that the test sets.
class VaultStateTest : public StateTest {
protected:
    VaultStateTest()
    {
        authenticator->autoReply = qb::OwnerAuthenticator::Reply{qb::OwnerAuthenticator::Outcome::authenticated, {}};
        state = std::make_unique<qb::AppState>(qb::AppState::Environment{.dataFolder = folder.path(),
                                                                         .clock = [this] { return clock; },
                                                                         .timeZone = QTimeZone::utc(),
                                                                         .secrets = vault.get(),
                                                                         .listProgress = &dealing});
    }

    void unlock()
    {
        bool done = false;
        vault->unlock(QStringLiteral("test"), std::chrono::minutes(5), [&](const auto& failure) {
            EXPECT_FALSE(failure.has_value());
            done = true;
        });
        ASSERT_TRUE(spinUntil([&] { return done; }));
        ASSERT_TRUE(vault->isUnlocked());
    }

    /// The plaintext of a sealed version (the vault must be unlocked).
    [[nodiscard]] QString opened(const qb::EntryVersion& version) const
    {
        if (!version.sealed)
            return QStringLiteral("<not sealed>");
        auto plaintext = vault->open(*version.sealed);
        return plaintext ? plaintext.value() : QStringLiteral("<does not open>");
    }

    [[nodiscard]] const qb::Entry* variable(const QString& name) const { return qb::named(state->variables(), name); }

    std::shared_ptr<qb::MemoryKeychain> keychain = std::make_shared<qb::MemoryKeychain>();
    std::shared_ptr<qb::MemoryOwnerAuthenticator> authenticator = std::make_shared<qb::MemoryOwnerAuthenticator>();
    std::unique_ptr<qb::SecretStore> vault = std::make_unique<qb::SecretStore>(
        qb::SecretStore::Services{folder.path(), keychain, authenticator, nullptr, [this] { return clock; }});
    FakeListProgress dealing;
};

} // namespace qbtest
