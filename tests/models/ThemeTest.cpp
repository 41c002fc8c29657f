/*
 * Covers the path from a colour written as text to the theme the user ends up with. HexColor
 * normalises or refuses text, CustomTheme stores such colours beside its style choices, and
 * ThemeSelection names either a shipped theme or a custom one by id. Since a selection holds only
 * the id, its title, summary, appearance and definition are looked up in a list of themes supplied
 * on each call, and an id not found there falls back to the automatic theme. Reading JSON is
 * strict throughout: bad values throw JsonError, and only a custom theme's tint and accent may be
 * left out.
 */
#include "models/CustomTheme.h"
#include "models/HexColor.h"
#include "models/ShippedTheme.h"
#include "models/ThemeSelection.h"

#include <gtest/gtest.h>

using namespace qb;

namespace {

json::Value parsed(std::string_view text)
{
    return json::parse(text);
}

// For literals known to be well formed, as the result is unwrapped without a check. Tests of
// refused text call normalised or fromJson instead.
HexColor hex(const char* text)
{
    return HexColor::fromText(QString::fromUtf8(text)).value();
}

// Holds each required key and neither optional colour. The lower-case id and the short #abc are
// deliberate, so that reading has to normalise them. Tests below remove or replace one key at a
// time, which makes that key the sole cause of a failure.
const char* fullTheme = R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","name":"Dusk","polarity":"dark",)"
                        R"("ground":"solid","groundColor":"#abc","scale":"roomy","selection":"outline","badges":"outlined"})";

} // namespace

TEST(HexColor, NormalisesTextOrRefusesIt)
{
    // Surrounding spaces and tabs are dropped, the # is optional, and three digits are doubled one
    // by one, so "abc" becomes #AABBCC.
    const std::vector<std::pair<const char*, const char*>> good{
        {"#0a84ff", "#0A84FF"}, {" 0A84FF", "#0A84FF"}, {"0a84ff", "#0A84FF"}, {"\t#0a84ff  ", "#0A84FF"},
        {"abc", "#AABBCC"},     {"fff", "#FFFFFF"},     {"#000", "#000000"},
    };
    for (const auto& [in, out] : good)
        EXPECT_EQ(HexColor::normalised(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
    // Only three or six digits will do, with a single # at most and nothing in between. A leading
    // newline is refused although spaces and tabs are trimmed.
    for (const char* bad : {"", "#", "##ABC", "#12345", "12345", "#1234567", "#12 345", "#GG0000", "\n#ABC", "0xABC"})
        EXPECT_FALSE(HexColor::normalised(QString::fromUtf8(bad))) << bad;
}

TEST(HexColor, ComponentsAndColours)
{
    const HexColor::Components c = hex("#0A84FF").components();
    // Each pair of digits is divided by 255: 0A is 10, 84 is 132 and FF is 255, which gives
    // exactly 1.
    EXPECT_DOUBLE_EQ(c.red, 10.0 / 255);
    EXPECT_DOUBLE_EQ(c.green, 132.0 / 255);
    EXPECT_DOUBLE_EQ(c.blue, 1.0);

    EXPECT_EQ(HexColor::fromColor(Qt::white)->hex(), QStringLiteral("#FFFFFF"));
    // Components are rounded, not cut off: 0.5 × 255 = 127.5 becomes 128, which is 80 in hex.
    EXPECT_EQ(HexColor::fromColor(QColor::fromRgbF(0.5f, 0.f, 1.f))->hex(), QStringLiteral("#8000FF"));
    EXPECT_EQ(HexColor::fromColor(QColor::fromHsv(120, 255, 255))->hex(), QStringLiteral("#00FF00"));
    // Values outside 0 to 1 are clamped, so 1.5 gives FF and -0.2 gives 00, while 0.25 × 255 =
    // 63.75 rounds to 64, or 40 in hex.
    EXPECT_EQ(HexColor::fromColor(QColor::fromRgbF(1.5f, -0.2f, 0.25f))->hex(), QStringLiteral("#FF0040"));
    // An invalid QColor yields no colour, where a plain conversion could have passed it off as
    // black.
    EXPECT_FALSE(HexColor::fromColor(QColor()));
}

TEST(HexColor, JsonNormalisesAndNamesWhatItRefuses)
{
    const HexColor c = HexColor::fromJson(parsed(R"("#abc")"));
    EXPECT_EQ(json::writeCompact(c.toJson()), QByteArray(R"("#AABBCC")"));
    // Caught by hand because EXPECT_THROW checks only the type, and the message, which has to
    // quote the refused text, matters here.
    try {
        (void)HexColor::fromJson(parsed(R"("teal")"));
        FAIL() << "teal read as a colour";
    } catch (const JsonError& e) {
        EXPECT_STREQ(e.what(), "teal is not a colour like #RRGGBB");
    }
    EXPECT_THROW((void)HexColor::fromJson(parsed("255")), JsonError);
}

TEST(ShippedTheme, TitlesAndSummaries)
{
    // The stored word is shorter than the enumerator's name, so it is pinned separately.
    EXPECT_EQ(json::rawValue(ShippedTheme::automatic), QStringLiteral("auto"));
    const std::vector<std::tuple<ShippedTheme, const char*, const char*>> rows{
        {ShippedTheme::automatic, "Automatic", "Paper by day, Graphite by night"},
        {ShippedTheme::paper, "Paper", "Light, warm, and roomier to read"},
        {ShippedTheme::graphite, "Graphite", "Dark and opaque, with a copper accent"},
        {ShippedTheme::classic, "Classic", "The system HUD, in your accent colour"},
    };
    // Collects the themes in table order, so the final comparison catches a theme missing from the
    // table as well as a changed order.
    std::vector<ShippedTheme> order;
    for (const auto& [theme, t, s] : rows) {
        EXPECT_EQ(title(theme), QString::fromUtf8(t));
        EXPECT_EQ(summary(theme), QString::fromUtf8(s));
        EXPECT_FALSE(longSummary(theme).isEmpty());
        order.push_back(theme);
    }
    EXPECT_EQ(json::allCases<ShippedTheme>(), order);
}

TEST(CustomTheme, NewThemeAndSummaries)
{
    CustomTheme t;
    EXPECT_EQ(t.name, QStringLiteral("New Theme"));
    EXPECT_EQ(t.groundColor.hex(), QStringLiteral("#201F1E"));
    // A new theme starts without a tint but with an accent, so the two optional colours have
    // different defaults.
    EXPECT_FALSE(t.tint);
    EXPECT_EQ(t.accent->hex(), QStringLiteral("#0A84FF"));
    // The summary is built from ground, polarity and scale in that order. The changes below alter
    // those three fields and nothing else.
    EXPECT_EQ(t.summary(), QStringLiteral("Translucent, follows the desktop, compact"));
    EXPECT_NE(CustomTheme().id, t.id);
    t.ground = CustomTheme::GroundStyle::solid;
    t.polarity = CustomTheme::Polarity::dark;
    t.scale = CustomTheme::Scale::roomy;
    EXPECT_EQ(t.summary(), QStringLiteral("Solid colour, dark, roomy"));
    t.polarity = CustomTheme::Polarity::light;
    EXPECT_EQ(t.summary(), QStringLiteral("Solid colour, light, roomy"));
}

TEST(CustomTheme, JsonIsStrictWithOptionalColours)
{
    const CustomTheme t = CustomTheme::fromJson(parsed(fullTheme));
    EXPECT_EQ(t.id, QUuid(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF")));
    EXPECT_EQ(t.polarity, CustomTheme::Polarity::dark);
    EXPECT_EQ(t.groundColor.hex(), QStringLiteral("#AABBCC"));
    EXPECT_FALSE(t.tint);
    // An accent missing from the JSON stays unset. It must not pick up the #0A84FF of a new theme,
    // or a theme saved without an accent would gain one on reading.
    EXPECT_FALSE(t.accent);
    EXPECT_EQ(t.selection, CustomTheme::SelectionStyle::outline);
    EXPECT_EQ(t.badges, CustomTheme::BadgeStyle::outlined);
    EXPECT_EQ(CustomTheme::fromJson(t.toJson()), t);
    // Unset colours leave their keys out entirely, which matches how they are read.
    const json::Object written = json::asObject(t.toJson());
    EXPECT_FALSE(written.contains("tint"));
    EXPECT_FALSE(written.contains("accent"));

    CustomTheme coloured = t;
    coloured.tint = hex("#102030");
    coloured.accent = hex("#FF8000");
    EXPECT_EQ(CustomTheme::fromJson(coloured.toJson()), coloured);

    // Parses the full theme again on each call, so removals do not add up and exactly one key is
    // missing each time.
    const auto without = [&](const char* key) {
        json::Object o = json::asObject(parsed(fullTheme));
        o.erase(key);
        return json::Value(o);
    };
    for (const char* key : {"id", "name", "polarity", "ground", "groundColor", "scale", "selection", "badges"})
        EXPECT_THROW((void)CustomTheme::fromJson(without(key)), JsonError) << key;

    const auto with = [&](const char* key, json::Value v) {
        json::Object o = json::asObject(parsed(fullTheme));
        o[key] = std::move(v);
        return json::Value(o);
    };
    // Style words are matched with their case, so "Dark" is not "dark".
    EXPECT_THROW((void)CustomTheme::fromJson(with("polarity", "Dark")), JsonError);
    // Optional means the colour may be absent, not that it may be wrong: five digits are still an
    // error.
    EXPECT_THROW((void)CustomTheme::fromJson(with("tint", "#12345")), JsonError);
    EXPECT_THROW((void)CustomTheme::fromJson(with("name", 3)), JsonError);
    // An explicit null counts the same as a missing key.
    EXPECT_FALSE(CustomTheme::fromJson(with("accent", nullptr)).accent);
}

TEST(ThemeSelection, JsonReadsRawValuesOrIds)
{
    EXPECT_EQ(ThemeSelection::fromJson(parsed(R"("graphite")")), ThemeSelection::shipped(ShippedTheme::graphite));
    EXPECT_EQ(ThemeSelection::fromJson(parsed(R"("auto")")), ThemeSelection::defaultSelection());
    // Text that is no shipped theme's raw value is tried as an id. Nothing checks here that such a
    // theme exists, as that is left to the lookup.
    const ThemeSelection custom = ThemeSelection::fromJson(parsed(R"("6f9619ff-8b86-d011-b42d-00c04fc964ff")"));
    EXPECT_EQ(custom, ThemeSelection::custom(QUuid(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"))));
    EXPECT_EQ(json::writeCompact(custom.toJson()), QByteArray(R"("6F9619FF-8B86-D011-B42D-00C04FC964FF")"));
    EXPECT_EQ(json::writeCompact(ThemeSelection().toJson()), QByteArray(R"("auto")"));
    try {
        (void)ThemeSelection::fromJson(parsed(R"("GRAPHITE")"));
        // Reached only if the read did not throw. Raw values are case-sensitive, and this text is
        // not an id either.
        FAIL() << "GRAPHITE read as a selection";
    } catch (const JsonError& e) {
        EXPECT_STREQ(e.what(), "GRAPHITE is neither a theme this build ships nor an id");
    }
    EXPECT_THROW((void)ThemeSelection::fromJson(parsed("null")), JsonError);
}

TEST(ThemeSelection, LooksUpTitlesSummariesAndAppearance)
{
    CustomTheme dusk = CustomTheme::fromJson(parsed(fullTheme));
    CustomTheme light;
    light.name = QStringLiteral("Day");
    light.polarity = CustomTheme::Polarity::light;
    CustomTheme following;
    following.polarity = CustomTheme::Polarity::system;
    // The vector holds copies, but they keep their ids, so the selections below can be made from
    // the local variables.
    const std::vector<CustomTheme> themes{dusk, light, following};

    const ThemeSelection chosen = ThemeSelection::custom(dusk.id);
    EXPECT_EQ(chosen.title(themes), QStringLiteral("Dusk"));
    EXPECT_EQ(chosen.summary(themes), QStringLiteral("Solid colour, dark, roomy"));
    EXPECT_EQ(chosen.appearance(themes), ThemeAppearance::dark);
    EXPECT_EQ(chosen.scheme(themes), ThemeAppearance::dark);
    EXPECT_EQ(ThemeSelection::custom(light.id).appearance(themes), ThemeAppearance::light);
    // A theme that follows the system has no fixed appearance, so the result is empty and not a
    // guess at light or dark.
    EXPECT_FALSE(ThemeSelection::custom(following.id).appearance(themes));
    // std::get throws if the variant holds the other type, so this also checks that a custom theme
    // was returned.
    EXPECT_EQ(std::get<CustomTheme>(chosen.definition(themes)), dusk);

    // A theme that was deleted behaves as the automatic theme.
    const ThemeSelection dangling = ThemeSelection::custom(QUuid::createUuid());
    EXPECT_EQ(dangling.title(themes), QStringLiteral("Automatic"));
    EXPECT_EQ(dangling.summary(themes), QStringLiteral("Paper by day, Graphite by night"));
    EXPECT_FALSE(dangling.appearance(themes));
    EXPECT_EQ(std::get<ShippedTheme>(dangling.definition(themes)), ShippedTheme::automatic);

    // Shipped themes need no list, so an empty one is enough. Paper and Graphite fix their
    // appearance, while Classic and Automatic leave it open.
    EXPECT_EQ(ThemeSelection::shipped(ShippedTheme::paper).appearance({}), ThemeAppearance::light);
    EXPECT_EQ(ThemeSelection::shipped(ShippedTheme::graphite).appearance({}), ThemeAppearance::dark);
    EXPECT_FALSE(ThemeSelection::shipped(ShippedTheme::classic).appearance({}));
    EXPECT_FALSE(ThemeSelection::shipped(ShippedTheme::automatic).scheme({}));
}
