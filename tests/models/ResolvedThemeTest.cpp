/*
 * Checks that a theme choice, shipped or custom, turns into the right concrete colours, opacities
 * and sizes, and that panel backgrounds and row highlights follow from them. The expected built-in
 * themes are spelled out by hand in the anonymous namespace, and the tests compare them with what
 * the models produce. A selection resolves against an appearance and a list of custom themes,
 * whereas a custom theme resolves by itself with neither. The last cases pass themes on to the
 * background and highlight types. The tests share constants only, so their order does not matter.
 */
#include "models/Theme.h"

#include <gtest/gtest.h>

using namespace qb;

namespace {

QColor rgb(double r, double g, double b, double a = 1)
{
    // QColor keeps each channel as a 16-bit integer, so two colours are equal once their
    // components round to the same step. That is what lets the tests compare whole themes exactly.
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

const QColor lightInk = rgb(0.98, 0.972, 0.957);
const QColor darkInk = rgb(0.125, 0.122, 0.118);
constexpr ThemeAppearance light = ThemeAppearance::light;
constexpr ThemeAppearance dark = ThemeAppearance::dark;

Theme::Metrics metrics(std::array<double, 14> v)
{
    // Values go in by position, so the lists below must follow the field order of Metrics. A list
    // shorter than 14 would still compile, leaving the missing sizes at zero.
    return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13]};
}

const Theme::Metrics paperSizes = metrics({20, 18, 16, 13, 14, 11, 12, 22, 10, 11, 12, 13, 14, 8});
// Graphite, classic and a new custom theme share these sizes; the larger set above belongs to
// paper and to the roomy custom scale.
const Theme::Metrics graphiteSizes = metrics({20, 18, 16, 12, 13, 10, 11, 20, 9, 10, 11, 13, 14, 6});

// The three built-in themes written out field by field, apart from the code that builds them.
Theme expectedPaper()
{
    Theme t;
    t.ground = Theme::Material::hudWindow;
    // The same red, green and blue as lightInk, but at half opacity.
    t.tint = ThemeColor::fixed(rgb(0.98, 0.972, 0.957, 0.5));
    t.accent = rgb(0.102, 0.42, 0.392);
    t.cornerRadius = 14;
    t.borderOpacity = 0.14;
    t.selectionFill = 0.13;
    t.selectionRing = 0.34;
    t.selectionSurface = std::nullopt;
    t.badgeFill = 0.13;
    t.badgeRing = 0;
    t.badgeInkIsAccent = true;
    t.indexSelectedFill = 1;
    t.indexSelectedInk = lightInk;
    t.metrics = paperSizes;
    return t;
}

Theme expectedGraphite()
{
    Theme t;
    // The ground is a variant: here it holds a plain colour, where paper and classic hold a
    // material.
    t.ground = darkInk;
    t.tint = std::nullopt;
    t.accent = rgb(0.851, 0.541, 0.31);
    t.cornerRadius = 14;
    t.borderOpacity = 0.1;
    t.selectionFill = 0;
    t.selectionRing = 0.46;
    t.selectionSurface = ThemeColor::fixed(rgb(0.18, 0.169, 0.157));
    t.badgeFill = 0;
    t.badgeRing = 0.46;
    t.badgeInkIsAccent = true;
    t.indexSelectedFill = 1;
    t.indexSelectedInk = darkInk;
    t.metrics = graphiteSizes;
    return t;
}

Theme expectedClassic()
{
    Theme t;
    t.ground = Theme::Material::hudWindow;
    t.tint = std::nullopt;
    // Left empty on purpose: the highlight test below relies on classic having no accent.
    t.accent = std::nullopt;
    t.cornerRadius = 14;
    t.borderOpacity = 0.12;
    t.selectionFill = 0.25;
    t.selectionRing = 0;
    t.selectionSurface = std::nullopt;
    t.badgeFill = 0.22;
    t.badgeRing = 0;
    t.badgeInkIsAccent = false;
    t.indexSelectedFill = 0.5;
    t.indexSelectedInk = std::nullopt;
    t.metrics = graphiteSizes;
    return t;
}

HexColor hex(const char* text)
{
    // Meant for well-formed literals only: value() throws on an empty result, which fails the test
    // that asked.
    return HexColor::fromText(QString::fromUtf8(text)).value();
}

} // namespace

TEST(ResolvedTheme, ShippedThemesInLightAndDark)
{
    // Only the automatic choice changes with the appearance, giving paper in light and graphite in
    // dark. The other three must give the same theme in both, so every pair is listed.
    const struct {
        ShippedTheme theme;
        ThemeAppearance scheme;
        Theme expected;
    } cases[] = {
        {ShippedTheme::automatic, light, expectedPaper()},   {ShippedTheme::automatic, dark, expectedGraphite()},
        {ShippedTheme::paper, light, expectedPaper()},       {ShippedTheme::paper, dark, expectedPaper()},
        {ShippedTheme::graphite, light, expectedGraphite()}, {ShippedTheme::graphite, dark, expectedGraphite()},
        {ShippedTheme::classic, light, expectedClassic()},   {ShippedTheme::classic, dark, expectedClassic()},
    };
    for (const auto& c : cases) {
        // The empty list shows that shipped themes resolve without any custom themes at hand.
        const Theme resolved = ThemeSelection::shipped(c.theme).resolved(c.scheme, {});
        EXPECT_EQ(resolved, c.expected) << json::rawValue(c.theme).toStdString() << (c.scheme == dark ? " dark" : " light");
    }
    EXPECT_EQ(Theme::paper(), expectedPaper());
    // Guards the comparison itself: an equality that ignored the fields would let all the checks
    // above pass.
    EXPECT_NE(Theme::paper(), Theme::graphite());
}

TEST(ResolvedTheme, NewCustomThemeResolvesTheSameInLightAndDark)
{
    CustomTheme custom;
    custom.tint = hex("#336699"); // a vibrant ground lays its tint over the material
    Theme expected;
    expected.ground = Theme::Material::hudWindow;
    // Each pair of hex digits is divided by 255, so 33, 66 and 99 become 0.2, 0.4 and 0.6.
    expected.tint = ThemeColor::fixed(rgb(0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0));
    expected.accent = rgb(10 / 255.0, 132 / 255.0, 1);
    expected.cornerRadius = 14;
    expected.borderOpacity = 0.12;
    expected.selectionFill = 0.25;
    expected.selectionRing = 0;
    expected.selectionSurface = std::nullopt;
    expected.badgeFill = 0.22;
    expected.badgeRing = 0;
    expected.badgeInkIsAccent = false;
    expected.indexSelectedFill = 0.5;
    expected.indexSelectedInk = std::nullopt;
    expected.metrics = graphiteSizes;

    // The wanted theme stands second, so the lookup must go by id and cannot simply take the first
    // entry.
    const std::vector<CustomTheme> themes{CustomTheme{}, custom};
    for (ThemeAppearance scheme : {light, dark})
        EXPECT_EQ(ThemeSelection::custom(custom.id).resolved(scheme, themes), expected);

    // Only the tint may disappear when it is cleared; every other expected value stays as it was.
    custom.tint.reset();
    expected.tint.reset();
    EXPECT_EQ(custom.resolved(), expected);
}

TEST(ResolvedTheme, DeletedCustomThemeResolvesAsAutomatic)
{
    // A fresh random id matches no entry. The list is still not empty, so the fallback is shown to
    // come from the failed match and not from having no themes at all.
    const ThemeSelection dangling = ThemeSelection::custom(QUuid::createUuid());
    const std::vector<CustomTheme> others{CustomTheme{}};
    EXPECT_EQ(dangling.resolved(light, others), expectedPaper());
    EXPECT_EQ(dangling.resolved(dark, others), expectedGraphite());
}

TEST(ResolvedTheme, CustomChoicesMapOntoValues)
{
    CustomTheme solid;
    solid.ground = CustomTheme::GroundStyle::solid;
    solid.groundColor = hex("#201F1E");
    solid.tint = hex("#FF0000");
    solid.accent.reset();
    solid.scale = CustomTheme::Scale::roomy;
    solid.badges = CustomTheme::BadgeStyle::outlined;
    const Theme t = solid.resolved();
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ(t.ground, (std::variant<Theme::Material, QColor>(rgb(0x20 / 255.0, 0x1F / 255.0, 0x1E / 255.0))));
    EXPECT_FALSE(t.tint) << "a solid ground takes no tint";
    EXPECT_FALSE(t.accent);
    EXPECT_EQ(t.metrics, paperSizes);
    EXPECT_EQ(t.badgeFill, 0);
    EXPECT_EQ(t.badgeRing, 0.46);
    EXPECT_TRUE(t.badgeInkIsAccent);

    CustomTheme raised;
    raised.selection = CustomTheme::SelectionStyle::raised;
    const Theme r = raised.resolved();
    EXPECT_EQ(r.selectionFill, 0);
    EXPECT_EQ(r.selectionRing, 0.4);
    EXPECT_EQ(r.indexSelectedFill, 1);
    // Must be an ASSERT, since the next lines dereference the optional.
    ASSERT_TRUE(r.selectionSurface);
    // The raised surface depends on the appearance: black at 7% opacity in light, white at 7% in
    // dark. It therefore stays a ThemeColor until in() picks one.
    EXPECT_EQ(r.selectionSurface->in(light), rgb(0, 0, 0, 0.07));
    EXPECT_EQ(r.selectionSurface->in(dark), rgb(1, 1, 1, 0.07));
}

TEST(ResolvedTheme, IndexInkFollowsTheAccentsBrightness)
{
    // Yellow has full red and green, and 0.299 + 0.587 gives its 0.886; #0A84FF comes to about
    // 0.012 + 0.304 + 0.114. The rows place the switch of ink somewhere between the two without
    // pinning it. No accent counts as needing light ink, and a wash selection sets no ink even for
    // a bright accent.
    const struct {
        CustomTheme::SelectionStyle selection;
        std::optional<const char*> accent;
        std::optional<QColor> ink;
    } cases[] = {
        {CustomTheme::SelectionStyle::outline, "#FFFF00", darkInk}, // luma 0.886
        {CustomTheme::SelectionStyle::outline, "#0A84FF", lightInk}, // luma about 0.43
        {CustomTheme::SelectionStyle::outline, std::nullopt, lightInk},
        {CustomTheme::SelectionStyle::raised, "#FFFF00", darkInk},
        {CustomTheme::SelectionStyle::wash, "#FFFF00", std::nullopt},
    };
    for (const auto& c : cases) {
        CustomTheme theme;
        theme.selection = c.selection;
        theme.accent = c.accent ? std::optional(hex(*c.accent)) : std::nullopt;
        const Theme t = theme.resolved();
        EXPECT_EQ(t.indexSelectedInk, c.ink) << c.accent.value_or("none");
        if (c.selection == CustomTheme::SelectionStyle::outline) {
            EXPECT_EQ(t.selectionFill, 0.13);
            EXPECT_EQ(t.selectionRing, 0.34);
            EXPECT_EQ(t.indexSelectedFill, 1);
        }
    }
}

TEST(ResolvedTheme, PanelSchemeIsLightUnlessDarkIsForced)
{
    EXPECT_EQ(Theme::scheme(std::nullopt), light);
    EXPECT_EQ(Theme::scheme(light), light);
    EXPECT_EQ(Theme::scheme(dark), dark);
}

TEST(ThemeBackground, CornerRadiusAndBorder)
{
    for (const Theme& theme : {expectedPaper(), expectedGraphite(), expectedClassic(), CustomTheme{}.resolved()}) {
        EXPECT_EQ((ThemeBackground{theme, std::nullopt}.radius()), 14);
        // A radius given to the background wins over the theme's own 14.
        EXPECT_EQ((ThemeBackground{theme, 22}.radius()), 22);
    }
    const ThemeBackground graphite{Theme::graphite(), std::nullopt};
    // The theme supplies only the opacity, 0.1 here. The appearance decides between white and
    // black, even for graphite with its dark ground.
    EXPECT_EQ(graphite.border(dark), rgb(1, 1, 1, 0.1));
    EXPECT_EQ(graphite.border(light), rgb(0, 0, 0, 0.1));
}

TEST(ThemedSelection, HighlightedRowsByTheme)
{
    const QColor desktopAccent = rgb(0.2, 0.4, 0.8);
    const QColor copper = rgb(0.851, 0.541, 0.31);

    // Graphite has an accent of its own, so the desktop accent passed in must not appear in the
    // result.
    const auto graphite = ThemedSelection::of(Theme::graphite(), true, desktopAccent, dark);
    ASSERT_TRUE(graphite);
    EXPECT_EQ(graphite->surface, rgb(0.18, 0.169, 0.157));
    EXPECT_EQ(graphite->fill.alphaF(), 0.f);
    // rgb() leaves the alpha out, so hue and opacity are checked apart. The opacity needs a
    // tolerance because 0.46 is stored as 30146/65535, slightly less than 0.46.
    EXPECT_EQ(graphite->ring.rgb(), copper.rgb());
    EXPECT_NEAR(graphite->ring.alphaF(), 0.46, 1e-4);

    // Classic has no accent of its own, so the desktop's shows through.
    const auto classic = ThemedSelection::of(Theme::classic(), true, desktopAccent, light);
    ASSERT_TRUE(classic);
    // A theme without a selection surface yields a fully transparent colour here, not an empty
    // value.
    EXPECT_EQ(classic->surface.alpha(), 0);
    EXPECT_EQ(classic->fill.rgb(), desktopAccent.rgb());
    EXPECT_NEAR(classic->fill.alphaF(), 0.25, 1e-4);
    EXPECT_EQ(classic->ring.alphaF(), 0.f);

    // A row that is not highlighted gets no selection at all, whatever the theme.
    for (const Theme& theme : {Theme::paper(), Theme::graphite(), Theme::classic(), CustomTheme{}.resolved()})
        EXPECT_FALSE(ThemedSelection::of(theme, false, desktopAccent, light));
}
