#include "api/APIKeyStore.h"
#include "platform/memory/MemoryKeychain.h"
#include "ApiPrinters.h"

#include <QRegularExpression>

#include <functional>
#include <gtest/gtest.h>

using namespace qb;

namespace {

// Counts the reads, so that tests see the keyring is asked once per run.
class CountingKeychain : public MemoryKeychain {
public:
    Result read(const QString& service, const QString& account) override
    {
        ++reads;
        if (whileReading)
            whileReading();
        return MemoryKeychain::read(service, account);
    }
    int reads = 0;
    std::function<void()> whileReading;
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
                                           "No new key was made; it is read again once the keyring answers."));
    EXPECT_EQ(keychain->reads, 1);
    EXPECT_EQ(keychain->items[item], "qba_users");

    for (auto status : {Keychain::Status::refused, Keychain::Status::unavailable, Keychain::Status::timedOut}) {
        auto other = std::make_shared<MemoryKeychain>();
        other->failWith(status, "No answer from the bus");
        APIKeyStore fresh(other);
        EXPECT_EQ(fresh.key(), std::nullopt);
        EXPECT_EQ(fresh.readFailure(), QString("The API key could not be read from the keyring: No answer from the bus. "
                                               "No new key was made; it is read again once the keyring answers."));
    }
}

// A keyring locked at start, started late or too slow to answer: the key is taken once it
// answers, never made anew in its place; while it does not answer it is asked again only after
// a wait, so requests are not held up by it one after another.
TEST_F(APIKeyStoreTest, TheKeyIsTakenOnceTheKeyringAnswers)
{
    using namespace std::chrono_literals;
    auto now = std::chrono::steady_clock::time_point{} + 1h;
    auto slow = std::make_shared<CountingKeychain>();
    slow->items[item] = "qba_users";
    struct Case {
        Keychain::Status status;
        std::chrono::milliseconds failureTakes;
    };
    for (const Case c : {Case{Keychain::Status::locked, 0ms}, Case{Keychain::Status::unavailable, 0ms},
                         Case{Keychain::Status::timedOut, 5000ms}}) {
        SCOPED_TRACE(int(c.status));
        slow->failWith(c.status);
        slow->reads = 0;
        // The failing look takes its time, as a real keyring's timeout does.
        slow->whileReading = [&] { now += c.failureTakes; };
        APIKeyStore late(slow, [&] { return now; });
        EXPECT_EQ(late.key(), std::nullopt);
        EXPECT_TRUE(late.readFailure().has_value());
        EXPECT_EQ(slow->reads, 1);

        const std::chrono::milliseconds wait = std::max<std::chrono::milliseconds>(APIKeyStore::retryWait, 4 * c.failureTakes);
        now += wait - 1ms;
        EXPECT_EQ(late.key(), std::nullopt);
        EXPECT_EQ(slow->reads, 1);

        // It answers now: the user's key is taken, and the keyring is not asked again.
        slow->failWith(std::nullopt);
        slow->whileReading = nullptr;
        now += 1ms;
        EXPECT_EQ(late.key(), QString("qba_users"));
        EXPECT_EQ(late.readFailure(), std::nullopt);
        now += 1h;
        EXPECT_EQ(late.key(), QString("qba_users"));
        EXPECT_EQ(slow->reads, 2);
        EXPECT_EQ(slow->items[item], "qba_users");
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
