#pragma once

#include "models/CustomTheme.h"
#include "models/Theme.h"
#include "models/ThemeSelection.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace qb {

class AppState;
class DesktopAppearance;

/// What the Appearance pane shows and does: the theme list with the browsed theme, the theme in
/// use, duplicating and deleting custom themes, and every edit of the browsed custom theme,
/// written into the state at once. Holds only which theme is browsed. Main thread only.
class AppearancePaneModel : public QObject {
    Q_OBJECT
public:
    /// `appearance` may be null: the desktop then counts as light.
    AppearancePaneModel(AppState& state, const DesktopAppearance* appearance, QObject* parent = nullptr);

    /// When the pane is shown: the theme in use is browsed unless another already is.
    void appeared();

    [[nodiscard]] const std::optional<ThemeSelection>& browsing() const { return m_browsing; }
    void setBrowsing(std::optional<ThemeSelection> selection);
    /// The browsed theme, else the theme in use.
    [[nodiscard]] ThemeSelection shown() const;
    /// The custom theme shown, while it still exists.
    [[nodiscard]] std::optional<CustomTheme> shownCustom() const;
    [[nodiscard]] const std::vector<CustomTheme>& themes() const;
    [[nodiscard]] ThemeSelection inUse() const;
    [[nodiscard]] bool isShownInUse() const { return inUse() == shown(); }
    void useShown();

    [[nodiscard]] QString title() const;
    [[nodiscard]] QString summary() const;
    /// The long description of a shipped theme; empty for any other.
    [[nodiscard]] QString longSummary() const;
    [[nodiscard]] QString deleteHelp() const;

    /// The scheme and theme the preview draws.
    [[nodiscard]] ThemeAppearance previewScheme() const;
    [[nodiscard]] Theme previewTheme() const;

    /// Makes a custom theme that looks like `selection` does now, appends it and browses it.
    void duplicate(const ThemeSelection& selection);
    /// Deletes a custom theme; the theme in use falls back to Automatic when it was this one.
    void remove(const QUuid& id);
    /// Writes one change into the custom theme with the id; nothing when it is gone.
    void editTheme(const QUuid& id, const std::function<void(CustomTheme&)>& change);

    /// "<base> Copy", else "<base> Copy <n>" for the first free n from 2.
    [[nodiscard]] static QString name(const QString& base, const QStringList& taken);
    [[nodiscard]] static CustomTheme::Polarity polarity(const ThemeSelection& selection,
                                                        const std::vector<CustomTheme>& custom);

Q_SIGNALS:
    /// Anything the pane shows may have changed.
    void changed();

private:
    [[nodiscard]] ThemeAppearance desktopScheme() const;
    [[nodiscard]] ThemeAppearance schemeOf(const ThemeSelection& selection) const;

    AppState& m_state;
    const DesktopAppearance* m_appearance;
    std::optional<ThemeSelection> m_browsing;
};

} // namespace qb
