/*
 * Checks how settings are read from and written to JSON: what missing, damaged or out-of-range
 * values turn into, and that a full record survives the round trip. Small helpers parse text into
 * settings and write settings as compact text, and whole records are compared through that text.
 * One record with unusual values feeds both the round trip and the test that damages its keys one
 * by one. The last cases look up sounds and excluded apps on settings built in memory.
 */
#include "models/Settings.h"

#include <gtest/gtest.h>

using namespace qb;

namespace {

json::Value parsed(std::string_view text)
{
    return json::parse(text);
}

Settings read(std::string_view text)
{
    return Settings::fromJson(parsed(text));
}

QByteArray written(const Settings& s)
{
    // Comparing this text covers only what toJson writes; a field left out there would go
    // unnoticed.
    return json::writeCompact(s.toJson(), true);
}

/// Settings with every field away from its default.
Settings unusual()
{
    // Keep every value different from its default, and valid: a field that was lost on reading
    // then shows up as a default. A new setting needs a line here for the same reason.
    Settings s;
    s.showMenuBarIcon = false;
    s.automaticallyPaste = false;
    s.checkForUpdatesAutomatically = false;
    s.overlayShortcut = {9, 0x1100};
    s.showShortcutHints = false;
    s.stickyOverlay = true;
    // The fraction and the negative coordinate must both survive the round trip.
    s.overlayPosition = Settings::OverlayPosition{120.5, -40};
    s.collectShortcut = {11, 0x900};
    s.appendOnDoubleCopy = true;
    s.retention = {RetentionPeriod::day, RetentionPeriod::forever, RetentionPeriod::month};
    s.hasReviewedRetention = false;
    // Whole seconds only, because a date with fractional seconds is not read back.
    s.lastUpdateCheck = QDateTime(QDate(2026, 5, 4), QTime(3, 2, 1), Qt::UTC);
    s.hasExplainedAccessibility = true;
    s.hasOfferedImport = true;
    s.hasFinishedOnboarding = false;
    s.hasOfferedTutorial = true;
    s.excludedApps = {{QStringLiteral("org.keepassxc.KeePassXC"), QStringLiteral("KeePassXC")}};
    // The second name belongs to no command; it is here to show that such entries are kept.
    s.shortcuts = {{QStringLiteral("pin"), Shortcut{40, 0x100}}, {QStringLiteral("noSuchCommand"), Shortcut{1, 0x100}}};
    ShortcutBinding b;
    b.id = QUuid(QStringLiteral("0A6F1F5C-3A4E-4C2B-9B1E-1D2C3B4A5F60"));
    b.shortcut = Shortcut{96, 0x200};
    b.scope = ShortcutBinding::Scope::overlay;
    b.keyword = QStringLiteral("upper");
    s.shortcutBindings = {b};
    s.secretUnlockWindow = Settings::UnlockWindow::hour;
    // The port has to lie within 1024 to 49151, or reading would replace it.
    s.api = {true, 3000};
    s.sounds.enabled = true;
    s.sounds.trigger = {false, QStringLiteral("Bell")};
    s.theme = ThemeSelection::shipped(ShippedTheme::graphite);
    return s;
}

} // namespace

TEST(Settings, EmptyObjectReadsAsEveryDefault)
{
    const Settings s = read("{}");
    EXPECT_EQ(written(s), written(Settings()));
    // These two flags default to true, unlike the other flags beginning with "has", so an empty
    // record counts as onboarded and reviewed.
    EXPECT_TRUE(s.hasFinishedOnboarding);
    EXPECT_TRUE(s.hasReviewedRetention);
    EXPECT_FALSE(s.api.enabled);
    EXPECT_EQ(s.api.port, 28787);
    EXPECT_FALSE(s.sounds.enabled);
    EXPECT_EQ(s.overlayShortcut, Shortcut::overlayDefault());
    EXPECT_EQ(s.collectShortcut, Shortcut::collectDefault());
    EXPECT_EQ(s.theme, ThemeSelection::defaultSelection());
    EXPECT_FALSE(s.overlayPosition);
    EXPECT_FALSE(s.lastUpdateCheck);
    // Falling back applies to keys inside an object; a top level of another type throws.
    EXPECT_THROW((void)read("[]"), JsonError);
    EXPECT_THROW((void)read("null"), JsonError);
}

TEST(Settings, WritesEveryKeyOfTheDefaults)
{
    EXPECT_EQ(written(Settings()),
              QByteArray(R"({"api":{"enabled":false,"port":28787},"appendOnDoubleCopy":false,"automaticallyPaste":true,)"
                         R"("checkForUpdatesAutomatically":true,"collectShortcut":{"carbonModifiers":2304,"keyCode":0},)"
                         R"("excludedApps":[],"hasExplainedAccessibility":false,"hasFinishedOnboarding":true,)"
                         R"("hasOfferedImport":false,"hasOfferedTutorial":false,"hasReviewedRetention":true,)"
                         R"("overlayShortcut":{"carbonModifiers":2304,"keyCode":8},)"
                         R"("retention":{"files":"quarter","image":"week","text":"quarter"},"secretUnlockWindow":"fiveMinutes",)"
                         R"("shortcutBindings":[],"shortcuts":{},"showMenuBarIcon":true,"showShortcutHints":true,)"
                         R"("sounds":{"abbreviation":{"enabled":true,"sound":"Purr"},"action":{"enabled":true,"sound":"Blow"},)"
                         R"("copy":{"enabled":true,"sound":"Pop"},"enabled":false,"paste":{"enabled":true,"sound":"Tink"},)"
                         R"("trigger":{"enabled":true,"sound":"Glass"}},"stickyOverlay":false,"theme":"auto"})"));
    // The position and the last update check are left out while empty, which is why the defaults
    // have two keys fewer than the unusual record.
    EXPECT_EQ(json::asObject(Settings().toJson()).size(), 21u);
    EXPECT_EQ(json::asObject(unusual().toJson()).size(), 23u);
}

TEST(Settings, ReadsBackWhatItWrites)
{
    const Settings s = unusual();
    const Settings back = Settings::fromJson(s.toJson());
    EXPECT_EQ(written(back), written(s));
    // An unknown command name is carried along, so saving does not drop its shortcut.
    EXPECT_EQ(back.shortcuts.count(QStringLiteral("noSuchCommand")), 1u);
    EXPECT_EQ(back.lastUpdateCheck, s.lastUpdateCheck);
}

TEST(Settings, ADamagedKeyCostsOnlyItself)
{
    const Settings s = unusual();
    const json::Object good = json::asObject(s.toJson());
    const json::Object defaults = json::asObject(Settings().toJson());
    // The array holds a number because an empty array would be a good value for the lists, such as
    // excludedApps, and would not count as damage.
    json::Array damaged;
    damaged.push_back(1);
    for (const json::Value& bad : {json::Value(damaged), json::Value(nullptr), json::Value("damaged")}) {
        // Each of the 23 keys is damaged in turn with each of the three bad values, and the result
        // is written out again. The other keys must keep their unusual values, while the damaged
        // one takes its default.
        for (const auto& member : good) {
            const std::string key(member.key());
            json::Object input = good;
            input[member.key()] = bad;
            input["someFutureKey"] = true;
            const json::Object got = json::asObject(Settings::fromJson(input).toJson());
            for (const auto& field : good) {
                const std::string k(field.key());
                if (k != key) {
                    EXPECT_EQ(got.at(field.key()), field.value()) << "damaging " << key << " lost " << k;
                } else if (defaults.contains(field.key())) {
                    EXPECT_EQ(got.at(field.key()), defaults.at(field.key())) << key;
                } else {
                    // Reached for the position and the last update check: their default is empty,
                    // so the key vanishes from the output.
                    EXPECT_FALSE(got.contains(field.key())) << key;
                }
            }
            // Unknown keys at the top level are ignored on reading and not written back, unlike
            // unknown names inside shortcuts.
            EXPECT_FALSE(got.contains("someFutureKey"));
        }
    }
}

TEST(Settings, ApiPortsOutsideTheRangeFallBack)
{
    // Both ends of the range, 1024 and 49151, are accepted, and anything else gives 28787. The
    // value 70000 matters because cutting it to 16 bits would leave 4464, which looks like a good
    // port. The flag and the port are read apart, so a bad port leaves enabled as it was.
    const std::vector<std::tuple<const char*, bool, int>> cases{
        {R"({"enabled":true,"port":80})", true, 28787},
        {R"({"enabled":true,"port":1024})", true, 1024},
        {R"({"port":49151})", false, 49151},
        {R"({"port":49152})", false, 28787},
        {R"({"port":"3000"})", false, 28787},
        {R"({"port":3000})", false, 3000},
        {R"({"port":70000})", false, 28787},
        {R"({"port":-1})", false, 28787},
        {R"({"enabled":"yes","port":3000.5})", false, 28787},
    };
    for (const auto& [api, enabled, port] : cases) {
        const Settings s = read(std::string(R"({"api":)") + api + "}");
        EXPECT_EQ(s.api.enabled, enabled) << api;
        EXPECT_EQ(s.api.port, port) << api;
    }
}

TEST(Settings, NestedRecordsFallBackAsWholes)
{
    EXPECT_FALSE(read(R"({"overlayPosition":{"x":3}})").overlayPosition);
    EXPECT_FALSE(read(R"({"overlayPosition":null})").overlayPosition);
    // One coordinate of the wrong type discards the whole position, so a half-read point never
    // appears.
    EXPECT_FALSE(read(R"({"overlayPosition":{"x":3,"y":"4"}})").overlayPosition);
    EXPECT_EQ(read(R"({"overlayPosition":{"x":3,"y":4.5}})").overlayPosition, (Settings::OverlayPosition{3, 4.5}));

    // The second app lacks a name, and that one entry empties the whole list, the good first app
    // included.
    EXPECT_TRUE(read(R"({"excludedApps":[{"bundleIdentifier":"a","name":"A"},{"bundleIdentifier":"b"}]})")
                    .excludedApps.empty());
    EXPECT_EQ(read(R"({"excludedApps":[{"bundleIdentifier":"a","name":"A"}]})").excludedApps.size(), 1u);

    // The shortcut for edit has no modifiers, which costs the complete one for pin as well. With
    // the map empty, the command goes back to its built-in shortcut.
    const Settings lost = read(R"({"shortcuts":{"pin":{"keyCode":40,"carbonModifiers":256},"edit":{"keyCode":2}}})");
    EXPECT_TRUE(lost.shortcuts.empty());
    EXPECT_EQ(lost.effectiveShortcut(OverlayCommand::pin), defaultShortcut(OverlayCommand::pin));

    EXPECT_EQ(read(R"({"secretUnlockWindow":"week"})").secretUnlockWindow, Settings::UnlockWindow::fiveMinutes);
    EXPECT_EQ(read(R"({"secretUnlockWindow":"day"})").secretUnlockWindow, Settings::UnlockWindow::day);
    // Reading takes a full date and time without fractional seconds. An offset is allowed and
    // converted: 05:02:01 at +02:00 is 03:02:01 UTC.
    EXPECT_FALSE(read(R"({"lastUpdateCheck":"2026-05-04"})").lastUpdateCheck);
    EXPECT_FALSE(read(R"({"lastUpdateCheck":"2026-05-04T03:02:01.5Z"})").lastUpdateCheck);
    EXPECT_EQ(read(R"({"lastUpdateCheck":"2026-05-04T05:02:01+02:00"})").lastUpdateCheck,
              QDateTime(QDate(2026, 5, 4), QTime(3, 2, 1), Qt::UTC));
    // Retention is the exception among these records: its keys fall back one at a time.
    EXPECT_EQ(read(R"({"retention":{"text":"day"}})").retention,
              (Retention{RetentionPeriod::day, RetentionPeriod::week, RetentionPeriod::quarter}));
    EXPECT_EQ(read(R"({"theme":"GRAPHITE"})").theme, ThemeSelection::defaultSelection());
}

TEST(Settings, SoundCuesAreTrimmedOrReplaced)
{
    const Settings s = read(R"({"sounds":{"enabled":true,"copy":{"enabled":false,"sound":"  "},)"
                            R"("paste":{"enabled":false,"sound":" \tHero  "},"action":{"sound":"Ping"},)"
                            R"("trigger":{"enabled":true},"abbreviation":"Purr"}})");
    EXPECT_TRUE(s.sounds.enabled);
    // A blank name makes the cue unreadable as a whole, so its enabled value of false is lost too
    // and the default for copying returns. In the next cue only the padding goes and false is
    // kept.
    EXPECT_EQ(s.sounds.copy, (SoundSettings::Cue{true, QStringLiteral("Pop")}));
    EXPECT_EQ(s.sounds.paste, (SoundSettings::Cue{false, QStringLiteral("Hero")}));
    // A missing enabled key counts as true, while the sound that was given is kept.
    EXPECT_EQ(s.sounds.action, (SoundSettings::Cue{true, QStringLiteral("Ping")}));
    EXPECT_EQ(s.sounds.trigger, (SoundSettings::Cue{true, QStringLiteral("Glass")}));
    EXPECT_EQ(s.sounds.abbreviation, (SoundSettings::Cue{true, QStringLiteral("Purr")}));
    // Read by itself, a blank cue throws and names the faulty key in its path. The fallback seen
    // above is the work of the surrounding sound settings.
    try {
        (void)SoundSettings::Cue::fromJson(parsed(R"({"enabled":true,"sound":"\t"})"));
        FAIL() << "a blank cue was read";
    } catch (const JsonError& e) {
        EXPECT_NE(std::string(e.what()).find("a cue with no sound named"), std::string::npos);
        EXPECT_EQ(e.kind(), JsonError::Kind::dataCorrupted);
        EXPECT_EQ(e.path(), std::vector<std::string>{"sound"});
    }
    // A line break is no padding: the name keeps it.
    EXPECT_EQ(SoundSettings::Cue::fromJson(parsed(R"({"sound":"Pop\n"})")).sound, QStringLiteral("Pop\n"));
}

TEST(Settings, SoundForAnEvent)
{
    SoundSettings sounds;
    // The overall switch is off by default and silences every event, even though each cue is
    // enabled.
    EXPECT_FALSE(sounds.sound(SoundEvent::trigger));
    sounds.enabled = true;
    const std::vector<std::pair<SoundEvent, const char*>> defaults{
        {SoundEvent::copy, "Pop"},      {SoundEvent::paste, "Tink"},        {SoundEvent::action, "Blow"},
        {SoundEvent::trigger, "Glass"}, {SoundEvent::abbreviation, "Purr"},
    };
    for (const auto& [event, name] : defaults)
        EXPECT_EQ(sounds.sound(event), QString::fromUtf8(name));
    sounds.paste.enabled = false;
    EXPECT_FALSE(sounds.sound(SoundEvent::paste));
    // Names set in memory are trimmed at lookup as well. A blank one gives no sound here, whereas
    // on reading it would be replaced by the default.
    sounds.action.sound = QStringLiteral("  Ping\t");
    EXPECT_EQ(sounds.sound(SoundEvent::action), QStringLiteral("Ping"));
    sounds.action.sound = QStringLiteral(" ");
    EXPECT_FALSE(sounds.sound(SoundEvent::action));
    sounds.enabled = false;
    EXPECT_FALSE(sounds.sound(SoundEvent::copy));
}

TEST(Settings, ExcludesIgnoringCase)
{
    Settings s;
    // The entry with an empty identifier is there for the checks with an empty and an absent
    // identifier, neither of which may match it.
    s.excludedApps = {{QString(), QStringLiteral("Nameless")},
                      {QStringLiteral("org.keepassxc.KeePassXC"), QStringLiteral("KeePassXC")}};
    EXPECT_TRUE(s.excludes(QStringLiteral("org.keepassxc.keepassxc")));
    EXPECT_TRUE(s.excludes(QStringLiteral("ORG.KEEPASSXC.KEEPASSXC")));
    // The whole identifier must match; a leading part of it is not enough.
    EXPECT_FALSE(s.excludes(QStringLiteral("org.keepassxc")));
    EXPECT_FALSE(s.excludes(QString()));
    EXPECT_FALSE(s.excludes(std::nullopt));
}
