#include "api/APIKeyStore.h"
#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryPasteboard.h"
#include "store/StateFixture.h"
#include "support/PreferenceFakes.h"
#include "support/RecordingNotices.h"
#include "ui/preferences/advanced/AdvancedPaneModel.h"

using namespace qb;

namespace {

using Tone = Notices::Tone;

// The members are built in declaration order. The key store takes the keychain, and the model
// takes the addresses of the four services, so `model` has to stay last; being destroyed first, it
// also does not outlive them.
class AdvancedPaneTest : public qbtest::StateTest {
protected:
    // Calls appeared() before handing the model out, so a test body starts with the pane already
    // on screen.
    std::unique_ptr<AdvancedPaneModel> makeModel()
    {
        auto made = std::make_unique<AdvancedPaneModel>(
            *state, AdvancedPaneModel::Services{
                        .keys = &keys, .pasteboard = &pasteboard, .alerts = &alerts, .notices = &notices});
        made->appeared();
        return made;
    }
    // Writes pending changes out and reads them back through a newly made state. A change that
    // lives in memory alone would fail here.
    Settings::APISettings saved()
    {
        state->files().saveAll();
        return makeState()->settings().api;
    }
    // Looks into the keychain's items directly, past the key store, so it still answers while the
    // keychain is set to fail. Nullopt means no item under that service and account.
    std::optional<QString> stored() const
    {
        const auto found = keychain->items.find({APIKeyStore::keychainService(), QStringLiteral("api-key")});
        if (found == keychain->items.end())
            return std::nullopt;
        return QString::fromUtf8(found->second);
    }

    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    APIKeyStore keys{keychain};
    MemoryPasteboard pasteboard;
    qbtest::ScriptedAlerts alerts;
    qbtest::RecordingNotices notices;
    std::unique_ptr<AdvancedPaneModel> model = makeModel();
};

TEST_F(AdvancedPaneTest, SwitchingOnMakesAKeySilentlyAndOffKeepsIt)
{
    EXPECT_EQ(model->noKeyText(), "No key yet — the API cannot be reached until there is one.");
    EXPECT_EQ(model->generateTitle(), "Generate Key");
    model->setEnabled(true);
    EXPECT_TRUE(saved().enabled);
    EXPECT_TRUE(model->hasKey());
    EXPECT_FALSE(model->isRevealed());
    // The mask is 24 bullets, so this also shows that the key itself is not on screen when it was
    // made by the switch.
    EXPECT_EQ(model->keyText(), QString(24, QChar(0x2022)));
    EXPECT_EQ(model->generateTitle(), "Generate New Key");
    EXPECT_TRUE(alerts.asked.empty());
    EXPECT_TRUE(notices.shown.empty());
    const std::optional<QString> key = keys.key();
    ASSERT_TRUE(key);
    EXPECT_EQ(stored(), key);

    model->setEnabled(false);
    EXPECT_FALSE(saved().enabled);
    EXPECT_EQ(keys.key(), key);
    EXPECT_TRUE(model->hasKey());
}

TEST_F(AdvancedPaneTest, PortsOutsideTheRangeAreRefusedAndTheFieldRestored)
{
    struct Case {
        QString typed;
        std::optional<quint16> accepted;
    };
    // Both ends of the range are accepted. Outer whitespace and a leading plus are tolerated,
    // while a space between digits is not; 65536 is one more than a quint16 can hold.
    const std::vector<Case> cases{
        {"1024", 1024},    {"49151", 49151},   {" \t30000\t ", 30000}, {"+31000", 31000}, {"1023", std::nullopt},
        {"49152", std::nullopt}, {"65535", std::nullopt}, {"65536", std::nullopt}, {"abc", std::nullopt},
        {"", std::nullopt}, {"-2000", std::nullopt}, {"20 00", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The saved port moves as the cases run: it ends at 31000 after "+31000", and the refused
        // cases that follow must each leave that value in place.
        const quint16 before = state->settings().api.port;
        model->setPortText(c.typed);
        // Applying is offered when the text differs from the saved port, before it is judged.
        // "abc" and the empty text can therefore be applied, and are refused in commitPort().
        EXPECT_EQ(model->canApplyPort(), c.typed != QString::number(before));
        model->commitPort();
        if (c.accepted) {
            EXPECT_EQ(saved().port, *c.accepted);
            EXPECT_EQ(model->portError(), std::nullopt);
            // The field keeps the text as typed.
            EXPECT_EQ(model->portText(), c.typed);
        } else {
            EXPECT_EQ(saved().port, before);
            EXPECT_EQ(model->portError(), "Choose a port between 1024 and 49151.");
            EXPECT_EQ(model->portText(), QString::number(before));
            EXPECT_FALSE(model->canApplyPort());
        }
    }
    // The addresses use the saved port, never the one being typed.
    model->setPortText("40000");
    // 31000 is left over from the last accepted case; 40000 was typed but not committed.
    EXPECT_EQ(model->baseURL(), "http://127.0.0.1:31000");
    EXPECT_EQ(model->curlExample(), "curl -H \"x-api-key: …\" http://127.0.0.1:31000/v1/history?limit=5");
    EXPECT_EQ(model->mcpExample(),
              "claude mcp add --transport http quillbarrow http://127.0.0.1:31000/mcp --header \"x-api-key: …\"");
}

TEST_F(AdvancedPaneTest, CopiesAreConcealedAndCarryTheKey)
{
    // Without a key there is nothing to copy, so the pasteboard must not change at all: an emptied
    // pasteboard would count as a change too.
    model->copyKey();
    EXPECT_EQ(pasteboard.changeCount(), 0);

    model->generate();
    const QString key = *keys.key();
    model->copyKey();
    EXPECT_EQ(pasteboard.text(), key);
    EXPECT_TRUE(pasteboard.types().contains(Pasteboard::concealedType));
    model->copyCurl();
    // On screen the examples show an ellipsis for the key; the copied text carries the real one.
    EXPECT_EQ(pasteboard.text(), "curl -H \"x-api-key: " + key + "\" http://127.0.0.1:28787/v1/history?limit=5");
    EXPECT_TRUE(pasteboard.types().contains(Pasteboard::concealedType));
    model->copyMCP();
    EXPECT_EQ(pasteboard.text(), "claude mcp add --transport http quillbarrow http://127.0.0.1:28787/mcp --header "
                                 "\"x-api-key: " + key + "\"");
    // One notice from generate() and one from each of the three copies that had a key. The first
    // copyKey() added none, so index 1 is the key copy and index 3 the MCP command.
    ASSERT_EQ(notices.shown.size(), 4u);
    EXPECT_EQ(notices.shown[1], (qbtest::RecordingNotices::Shown{
                                    "API key copied. It is not kept in the clipboard history.", Tone::plain, 2.5}));
    EXPECT_EQ(notices.shown[3].text, "Copied, key and all. It is not kept in the clipboard history.");
}

TEST_F(AdvancedPaneTest, GenerateAsksOnlyToReplaceAndRevokeAsks)
{
    model->generate();
    EXPECT_TRUE(alerts.asked.empty());
    const QString first = *keys.key();
    // A key made by the button is shown in clear, unlike one made by switching the API on.
    EXPECT_EQ(model->keyText(), first);
    EXPECT_EQ(notices.shown.back().text, "New API key generated. The old one no longer works.");

    // Masked first, so that the check after the declined alert can tell whether generate()
    // revealed the key anyway.
    model->toggleReveal();
    EXPECT_FALSE(model->isRevealed());
    alerts.answer = false;
    model->generate();
    ASSERT_EQ(alerts.asked.size(), 1u);
    EXPECT_EQ(alerts.asked[0].message, "Generate a new API key?");
    EXPECT_EQ(alerts.asked[0].confirm, "Generate New Key");
    EXPECT_EQ(keys.key(), first);
    EXPECT_FALSE(model->isRevealed());

    // The scripted answer is still no, so this first revoke must leave the key alone.
    model->confirmRevoke();
    EXPECT_EQ(keys.key(), first);
    alerts.answer = true;
    model->confirmRevoke();
    EXPECT_EQ(alerts.asked.back().message, "Revoke the API key?");
    EXPECT_EQ(keys.key(), std::nullopt);
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_FALSE(model->hasKey());
    EXPECT_EQ(notices.shown.back(), (qbtest::RecordingNotices::Shown{"API key revoked.", Tone::warning, 2.5}));

    // Shown keys are masked again once the pane is left.
    model->generate();
    EXPECT_TRUE(model->isRevealed());
    model->disappeared();
    EXPECT_FALSE(model->isRevealed());
}

TEST_F(AdvancedPaneTest, AKeyTheKeyringDidNotStoreIsToldAndStillWorks)
{
    model->generate();
    const QString old = *keys.key();
    // Set after the first key is stored, so the keychain goes on holding the old key while the
    // store moves to the new one.
    keychain->failWith(Keychain::Status::locked);
    alerts.answer = true;
    model->generate();
    const QString fresh = *keys.key();
    EXPECT_NE(fresh, old);
    EXPECT_EQ(model->keyText(), fresh);
    EXPECT_EQ(stored(), old);
    EXPECT_EQ(notices.shown.back(),
              (qbtest::RecordingNotices::Shown{
                  "The new key works for now, but the keyring did not store it: the keyring is locked. After a "
                  "restart the old key would work again; generate a new one once the keyring answers.",
                  Tone::failure, 2.5}));
}

TEST_F(AdvancedPaneTest, AKeyTheKeyringDidNotDeleteIsTold)
{
    model->generate();
    // The message given here replaces the general wording for the status and turns up word for
    // word in the notice.
    keychain->failWith(Keychain::Status::unavailable, "No answer from the bus");
    alerts.answer = true;
    model->confirmRevoke();
    EXPECT_EQ(keys.key(), std::nullopt);
    EXPECT_FALSE(model->hasKey());
    EXPECT_EQ(notices.shown.back().text,
              "The key no longer works, but the keyring did not delete it: No answer from the bus. It would work "
              "again after a restart; revoke it again once the keyring answers.");
    EXPECT_EQ(notices.shown.back().tone, Tone::failure);
}

TEST_F(AdvancedPaneTest, RevokingWhatTheKeyringNoLongerHoldsIsNoFailure)
{
    model->generate();
    // The item vanishes without the store knowing. Deleting what is already gone reaches the
    // wanted end, so the plain notice is expected.
    keychain->items.clear();
    alerts.answer = true;
    model->confirmRevoke();
    EXPECT_EQ(notices.shown.back().text, "API key revoked.");
}

TEST_F(AdvancedPaneTest, AnUnreadableKeyringMakesNoKeyAndAsksBeforeOne)
{
    keychain->items[{APIKeyStore::keychainService(), QStringLiteral("api-key")}] = "qba_the_users_key";
    // The failure is set before the new store exists, so its reads fail from the start. The
    // fixture's own model appeared while the keychain was empty and could not show this case.
    keychain->failWith(Keychain::Status::locked);
    APIKeyStore locked{keychain};
    AdvancedPaneModel pane(*state, {.keys = &locked, .pasteboard = &pasteboard, .alerts = &alerts, .notices = &notices});
    pane.appeared();

    pane.setEnabled(true);
    // The switch itself is saved although no key could be had. With an unread key in the keyring,
    // switching on must not make a new one.
    EXPECT_TRUE(saved().enabled);
    EXPECT_EQ(locked.key(), std::nullopt);
    EXPECT_FALSE(pane.hasKey());
    EXPECT_EQ(pane.noKeyText(), "The API key could not be read from the keyring: the keyring is locked. No new key was "
                                "made; it is read again once the keyring answers.");
    EXPECT_EQ(pane.generateTitle(), "Generate Key");

    alerts.answer = false;
    pane.generate();
    // The pane has no key, yet it asks as it would before a replacement, because the keyring may
    // hold one it could not read.
    ASSERT_EQ(alerts.asked.size(), 1u);
    EXPECT_EQ(alerts.asked[0].confirm, "Generate New Key");
    EXPECT_EQ(locked.key(), std::nullopt);
    alerts.answer = true;
    pane.generate();
    EXPECT_TRUE(pane.hasKey());
    EXPECT_EQ(pane.noKeyText(), "No key yet — the API cannot be reached until there is one.");
    // The keychain still fails, so the new key works from the store alone and the user's item is
    // untouched; hence the failure tone on the last notice.
    EXPECT_EQ(keychain->items.begin()->second, "qba_the_users_key");
    EXPECT_EQ(notices.shown.back().tone, Tone::failure);
}

} // namespace
