#include "api/APIKeyStore.h"
#include "platform/memory/MemoryKeychain.h"
#include "ApiPrinters.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace qb;

namespace {

// Counts the reads, so that tests see the keyring is asked once per run.
class CountingKeychain : public MemoryKeychain {
public:
    Result read(const QString& service, const QString& account) override
    {
        ++reads;
        return MemoryKeychain::read(service, account);
    }
    int reads = 0;
};

const std::pair<QString, QString> item{"app.quillbarrow.api", "api-key"};

class APIKeyStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<CountingKeychain> keychain = std::make_shared<CountingKeychain>();
    APIKeyStore store{keychain};
};

} // namespace

TEST(APIKeyStoreMake, MakesKeysOfTheFixedForm)
{
    const QRegularExpression form("^qba_[A-Za-z0-9_-]{43}$");
    const QString first = APIKeyStore::make();
    EXPECT_EQ(first.size(), 47);
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(APIKeyStore::make(), first);
}

TEST(APIKeyStoreCompare, ComparesWholeTexts)
{
    const QString key = APIKeyStore::make();
    struct Case { QString a, b; bool same; };
    const Case cases[] = {
        {"", "", true},         {"abc", "abd", false},    {"abc", "abcd", false}, {key, QString(key), true},
        {key, key + " ", false}, {"", "a", false},         {"café", "cafe\u0301", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(APIKeyStore::constantTimeEquals(c.a, c.b), c.same) << c.a.toStdString() << " / " << c.b.toStdString();
}

TEST_F(APIKeyStoreTest, ReadsTheKeyringOnceAndThenFromMemory)
{
    keychain->items[item] = "qba_stored";
    EXPECT_EQ(store.key(), QString("qba_stored"));
    keychain->items[item] = "qba_changed";
    EXPECT_EQ(store.key(), QString("qba_stored"));
    EXPECT_EQ(keychain->reads, 1);
    EXPECT_EQ(store.readFailure(), std::nullopt);
}

TEST_F(APIKeyStoreTest, NoItemIsNoKeyAndIsAskedOnce)
{
    EXPECT_EQ(store.key(), std::nullopt);
    EXPECT_EQ(store.key(), std::nullopt);
    EXPECT_EQ(keychain->reads, 1);
    EXPECT_EQ(store.readFailure(), std::nullopt);
}

TEST_F(APIKeyStoreTest, BytesThatAreNotTextAreNoKey)
{
    keychain->items[item] = QByteArray("qba_\xff\xfe", 6);
    EXPECT_EQ(store.key(), std::nullopt);
    EXPECT_EQ(store.readFailure(), std::nullopt);
}

TEST_F(APIKeyStoreTest, AnUnreadableKeyringIsNotNoKey)
{
    keychain->items[item] = "qba_users";
    keychain->failWith(Keychain::Status::locked);
    EXPECT_EQ(store.key(), std::nullopt);
    EXPECT_EQ(store.readFailure(), QString("The API key could not be read from the keyring: the keyring is locked. "
                                           "No new key was made; restart Quillbarrow once the keyring answers."));
    EXPECT_EQ(keychain->reads, 1);
    EXPECT_EQ(keychain->items[item], "qba_users");

    for (auto status : {Keychain::Status::refused, Keychain::Status::unavailable, Keychain::Status::timedOut}) {
        auto other = std::make_shared<MemoryKeychain>();
        other->failWith(status, "No answer from the bus");
        APIKeyStore fresh(other);
        EXPECT_EQ(fresh.key(), std::nullopt);
        EXPECT_EQ(fresh.readFailure(), QString("The API key could not be read from the keyring: No answer from the bus. "
                                               "No new key was made; restart Quillbarrow once the keyring answers."));
    }
}

TEST_F(APIKeyStoreTest, GeneratesStoresAndRevokes)
{
    EXPECT_TRUE(store.generate().ok());
    const QString key = store.key().value_or(QString());
    EXPECT_EQ(key.size(), 47);
    EXPECT_EQ(keychain->items[item], key.toUtf8());
    EXPECT_EQ(keychain->labels[item], "Quillbarrow API key");
    EXPECT_EQ(keychain->reads, 0);

    EXPECT_TRUE(store.revoke().ok());
    EXPECT_EQ(store.key(), std::nullopt);
    EXPECT_FALSE(keychain->items.contains(item));
    EXPECT_EQ(store.revoke().status, Keychain::Status::notFound);
    keychain->items[item] = "qba_behind_our_back";
    EXPECT_EQ(store.key(), std::nullopt);
    EXPECT_EQ(keychain->reads, 0);
}

TEST_F(APIKeyStoreTest, AGeneratedKeyCountsWhenTheKeyringRefusesIt)
{
    keychain->failWith(Keychain::Status::locked);
    EXPECT_TRUE(store.readFailure().has_value());
    // The user asked for it: the key works for this run, and the failure no longer stands.
    // The keyring's answer reaches the caller, so the loss at the next start can be told.
    EXPECT_EQ(store.generate().status, Keychain::Status::locked);
    EXPECT_TRUE(store.key().has_value());
    EXPECT_EQ(store.readFailure(), std::nullopt);
    EXPECT_TRUE(keychain->items.empty());
    EXPECT_EQ(store.revoke().status, Keychain::Status::locked);
    EXPECT_EQ(store.key(), std::nullopt);
}
