/*
 * Answers what the theme pane shows by combining one piece of local state, the browsed selection,
 * with the settings and themes held in AppState. The getters work their answers out anew on each
 * call, so no cached value has to be kept in step. Edits are written to AppState, and its signals
 * come back out as changed(), which tells a view to read everything again. Where an edit also
 * moves the browsed selection, the state is written first and the selection last.
 */
#include "ui/preferences/appearance/AppearancePaneModel.h"

#include "platform/DesktopAppearance.h"
#include "store/AppState.h"

#include <algorithm>

namespace qb {

namespace {

// Dereferenced unchecked, so the literal must be text that HexColor can parse.
const HexColor defaultGround = *HexColor::fromText(u"#201F1E");

} // namespace

AppearancePaneModel::AppearancePaneModel(AppState& state, const DesktopAppearance* appearance, QObject* parent)
    : QObject(parent), m_state(state), m_appearance(appearance)
{
    // The explicit this-> is needed: a plain changed() would name the local variable being
    // initialised here.
    const auto changed = [this] { Q_EMIT this->changed(); };
    connect(&m_state, &AppState::settingsChanged, this, changed);
    connect(&m_state, &AppState::themesChanged, this, changed);
    if (m_appearance)
        connect(m_appearance, &DesktopAppearance::schemeChanged, this, changed);
}

void AppearancePaneModel::appeared()
{
    // Once copied into m_browsing, the selection no longer follows the theme in use.
    if (!m_browsing)
        setBrowsing(inUse());
}

void AppearancePaneModel::setBrowsing(std::optional<ThemeSelection> selection)
{
    // An equal value emits nothing, so picking the same theme again causes no refresh.
    if (selection == m_browsing)
        return;
    m_browsing = std::move(selection);
    Q_EMIT changed();
}

ThemeSelection AppearancePaneModel::shown() const
{
    return m_browsing.value_or(inUse());
}

const std::vector<CustomTheme>& AppearancePaneModel::themes() const
{
    return m_state.themes();
}

std::optional<CustomTheme> AppearancePaneModel::shownCustom() const
{
    // Kept in a local because get_if() returns a pointer into it; a pointer into the temporary
    // from shown() would dangle.
    const ThemeSelection selection = shown();
    const QUuid* id = std::get_if<QUuid>(&selection.value);
    if (!id)
        return std::nullopt;
    const auto found = std::find_if(themes().begin(), themes().end(), [&](const CustomTheme& t) { return t.id == *id; });
    if (found == themes().end())
        return std::nullopt;
    // A copy, so the caller can still use its id while the theme is being removed from the list.
    return *found;
}

ThemeSelection AppearancePaneModel::inUse() const
{
    return m_state.settings().theme;
}

void AppearancePaneModel::useShown()
{
    const ThemeSelection selection = shown();
    if (selection == inUse())
        return;
    // The settings are copied whole and one field is changed, so the others are written back as
    // they were.
    Settings settings = m_state.settings();
    settings.theme = selection;
    m_state.setSettings(std::move(settings));
}

QString AppearancePaneModel::title() const
{
    return shown().title(themes());
}

QString AppearancePaneModel::summary() const
{
    return shown().summary(themes());
}

QString AppearancePaneModel::longSummary() const
{
    const ThemeSelection selection = shown();
    // The qb:: prefix is needed because this member hides the free function of the same name.
    if (const ShippedTheme* shipped = std::get_if<ShippedTheme>(&selection.value))
        return qb::longSummary(*shipped);
    return {};
}

QString AppearancePaneModel::deleteHelp() const
{
    return shownCustom() ? QStringLiteral("Delete this theme")
                         : QStringLiteral("The four themes Quillbarrow ships cannot be deleted");
}

ThemeAppearance AppearancePaneModel::desktopScheme() const
{
    return m_appearance ? m_appearance->scheme() : ThemeAppearance::light;
}

ThemeAppearance AppearancePaneModel::schemeOf(const ThemeSelection& selection) const
{
    // A selection that fixes no scheme of its own takes the desktop's.
    return selection.scheme(themes()).value_or(desktopScheme());
}

ThemeAppearance AppearancePaneModel::previewScheme() const
{
    return schemeOf(shown());
}

Theme AppearancePaneModel::previewTheme() const
{
    return shown().resolved(previewScheme(), themes());
}

QString AppearancePaneModel::name(const QString& base, const QStringList& taken)
{
    const QString first = base + QStringLiteral(" Copy");
    if (!taken.contains(first))
        return first;
    // With "Paper Copy" and "Paper Copy 2" taken, base "Paper" gives "Paper Copy 3". The list is
    // finite, so a free number is found.
    for (int n = 2;; ++n) {
        const QString candidate = first + QLatin1Char(' ') + QString::number(n);
        if (!taken.contains(candidate))
            return candidate;
    }
}

CustomTheme::Polarity AppearancePaneModel::polarity(const ThemeSelection& selection,
                                                     const std::vector<CustomTheme>& custom)
{
    const std::optional<ThemeAppearance> scheme = selection.scheme(custom);
    if (!scheme)
        return CustomTheme::Polarity::system;
    return *scheme == ThemeAppearance::dark ? CustomTheme::Polarity::dark : CustomTheme::Polarity::light;
}

void AppearancePaneModel::duplicate(const ThemeSelection& selection)
{
    const std::vector<CustomTheme>& custom = themes();
    // Colours are taken as resolved for the scheme in force now, even when the copy goes on
    // following the desktop.
    const Theme resolved = selection.resolved(schemeOf(selection), custom);

    CustomTheme copy;
    copy.tint.reset();
    // Set for a translucent copy too, so it has a colour ready if its background is switched to
    // solid.
    copy.groundColor = defaultGround;
    QStringList taken;
    for (const CustomTheme& theme : custom)
        taken.append(theme.name);
    copy.name = name(selection.title(custom), taken);
    copy.polarity = polarity(selection, custom);
    if (const QColor* solid = std::get_if<QColor>(&resolved.ground)) {
        copy.ground = CustomTheme::GroundStyle::solid;
        copy.groundColor = HexColor::fromColor(*solid).value_or(defaultGround);
    } else {
        copy.ground = CustomTheme::GroundStyle::vibrant;
        // A tint that follows the foreground has no one colour; its fixed form is taken.
        copy.tint = resolved.tint ? HexColor::fromColor(resolved.tint->color) : std::nullopt;
    }
    copy.accent = resolved.accent ? HexColor::fromColor(*resolved.accent) : std::nullopt;
    copy.scale = resolved.metrics == Theme::Metrics::paperSet() ? CustomTheme::Scale::roomy : CustomTheme::Scale::compact;
    // The surface is tested first, so a theme with both a surface and a ring becomes raised.
    if (resolved.selectionSurface)
        copy.selection = CustomTheme::SelectionStyle::raised;
    else if (resolved.selectionRing > 0)
        copy.selection = CustomTheme::SelectionStyle::outline;
    else
        copy.selection = CustomTheme::SelectionStyle::wash;
    copy.badges = resolved.badgeFill <= 0 ? CustomTheme::BadgeStyle::outlined : CustomTheme::BadgeStyle::filled;

    // Stored before it is browsed: the changed() from setBrowsing() makes listeners look the id
    // up, and it has to be found by then.
    m_state.themeEdits().put(copy);
    setBrowsing(ThemeSelection::custom(copy.id));
}

void AppearancePaneModel::remove(const QUuid& id)
{
    // Settings move off the theme before it is deleted, so they do not name a theme that is gone.
    if (inUse() == ThemeSelection::custom(id)) {
        Settings settings = m_state.settings();
        settings.theme = ThemeSelection::defaultSelection();
        m_state.setSettings(std::move(settings));
    }
    (void)m_state.themeEdits().remove(id);
    // Until here the browsed selection may still name the deleted theme; shownCustom() returns
    // nothing for it.
    setBrowsing(inUse());
}

void AppearancePaneModel::editTheme(const QUuid& id, const std::function<void(CustomTheme&)>& change)
{
    m_state.themeEdits().edit(id, change);
}

} // namespace qb
