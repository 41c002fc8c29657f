/*
 * Seals byte strings to a vault's public key, opens them with its private key, and checks which
 * keys and sealed values are turned down. Sealing needs only the public half, and what it yields
 * is the one-time public key together with the ciphertext that open needs. One test opens a stored
 * value to pin the format; the others make fresh keys as they run.
 */
#include "store/Sealing.h"
#include "support/TestSupport.h"
#include "util/Json.h"

#include <gtest/gtest.h>

using namespace qb;

namespace {

// Expects a JSON string of valid base64, as the decoded result is taken without a check.
QByteArray base64(const json::Value& value)
{
    return *json::readBase64(json::toQString(value.as_string()));
}

} // namespace

// A value sealed by an independent implementation of the same scheme (P-256 ECDH, HKDF-SHA256
// with the vault's salt and info, AES-256-GCM nonce ‖ ciphertext ‖ tag) opens here.
TEST(Sealing, OpensWhatAnotherImplementationSealed)
{
    const json::Value fixture = json::parse(qbtest::readFile(QB_TEST_DATA "/independently-sealed.json"));
    const json::Object& doc = fixture.as_object();
    const std::optional<VaultKey> key = VaultKey::fromRaw(base64(doc.at("vaultPrivateKey")));
    ASSERT_TRUE(key);
    // Comparing the derived public key first separates a key that was read wrongly from a value
    // that fails to open.
    EXPECT_EQ(key->publicKey(), base64(doc.at("vaultPublicKey")));
    const SealedValue sealed = SealedValue::fromJson(doc.at("sealed"));
    const std::optional<QByteArray> opened = sealing::open(*key, sealed);
    ASSERT_TRUE(opened);
    EXPECT_EQ(QString::fromUtf8(*opened), json::toQString(doc.at("plaintext").as_string()));
}

TEST(Sealing, SealedShapeAndFreshKeysEachTime)
{
    const std::optional<VaultKey> vault = VaultKey::generate();
    ASSERT_TRUE(vault);
    // An empty text is sealed like any other, so it must open to an empty value and not count as a
    // failure.
    for (const QByteArray& plaintext : {QByteArray(), QByteArray("a"), QByteArray(1000, 'x')}) {
        const std::optional<SealedValue> one = sealing::seal(vault->publicKey(), plaintext);
        const std::optional<SealedValue> two = sealing::seal(vault->publicKey(), plaintext);
        ASSERT_TRUE(one && two);
        // An uncompressed point is the byte 0x04 followed by two coordinates of 32 bytes each.
        EXPECT_EQ(one->ephemeralPublicKey.size(), 65);
        EXPECT_EQ(one->ephemeralPublicKey.at(0), '\x04');
        // The nonce takes 12 bytes and the tag 16, so the three texts give 28, 29 and 1028 bytes.
        EXPECT_EQ(one->ciphertext.size(), plaintext.size() + 28);
        EXPECT_NE(one->ephemeralPublicKey, two->ephemeralPublicKey);
        EXPECT_NE(one->ciphertext, two->ciphertext);
        EXPECT_EQ(sealing::open(*vault, *one), plaintext);
        EXPECT_EQ(sealing::open(*vault, *two), plaintext);
    }
}

TEST(Sealing, RawKeysRoundTripAndOutOfRangeScalarsAreNoKeys)
{
    const std::optional<VaultKey> key = VaultKey::generate();
    ASSERT_TRUE(key);
    const QByteArray raw = key->rawRepresentation();
    ASSERT_EQ(raw.size(), 32);
    const std::optional<VaultKey> back = VaultKey::fromRaw(raw);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->publicKey(), key->publicKey());

    // A private scalar must lie between 1 and the order less one, so the order itself is the
    // smallest value that is too large.
    const QByteArray order = QByteArray::fromHex("ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551");
    for (const QByteArray& bad : {QByteArray(), QByteArray(31, '\1'), QByteArray(33, '\1'), QByteArray(32, '\0'),
                                  order, QByteArray(32, '\xff')})
        EXPECT_FALSE(VaultKey::fromRaw(bad)) << bad.toHex().constData();
}

TEST(Sealing, PublicKeysMustBeUncompressedPointsOnTheCurve)
{
    const QByteArray good = VaultKey::generate()->publicKey();
    EXPECT_TRUE(VaultKey::isPublicKey(good));
    QByteArray offCurve = good;
    // Only the last bit of y changes: length and leading byte still fit, so the curve equation has
    // to reject it.
    offCurve[64] = static_cast<char>(offCurve[64] ^ 1);
    QByteArray compressed = good.left(33);
    // The leading byte and x form a proper compressed point, refused for its form alone.
    compressed[0] = '\x02';
    for (const QByteArray& bad : {QByteArray(), good.left(64), offCurve, compressed, QByteArray(65, '\0')})
        EXPECT_FALSE(VaultKey::isPublicKey(bad));
    EXPECT_FALSE(sealing::seal(offCurve, "x"));
}

TEST(Sealing, AnyChangedByteOrAnotherKeyFailsToOpen)
{
    const std::optional<VaultKey> vault = VaultKey::generate();
    const std::optional<SealedValue> sealed = sealing::seal(vault->publicKey(), "token");
    ASSERT_TRUE(sealed);
    // The loop passes through nonce, encrypted text and tag alike, 33 bytes for "token".
    for (int i = 0; i < sealed->ciphertext.size(); ++i) {
        SealedValue changed = *sealed;
        changed.ciphertext[i] = static_cast<char>(changed.ciphertext[i] ^ 0x01);
        EXPECT_FALSE(sealing::open(*vault, changed)) << "byte " << i;
    }
    SealedValue otherEphemeral = *sealed;
    otherEphemeral.ephemeralPublicKey = VaultKey::generate()->publicKey();
    EXPECT_FALSE(sealing::open(*vault, otherEphemeral));
    EXPECT_FALSE(sealing::open(*VaultKey::generate(), *sealed));
    // One byte less than nonce and tag need, so there is nothing to decrypt.
    EXPECT_FALSE(sealing::open(*vault, SealedValue{sealed->ephemeralPublicKey, sealed->ciphertext.left(27)}));
}
