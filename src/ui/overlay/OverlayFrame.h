#pragma once

#include "models/Settings.h"
#include "models/Theme.h"
#include "ui/theme/ThemeValues.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>

namespace qb {

class AppState;
class DesktopAppearance;
class OverlayModel;

/// What the overlay's frame (src/ui/qml/OverlayView.qml) draws beside the page: the resolved
/// theme, the two banners, which page shows, and where keyboard focus goes as the page
/// changes. The overlay's root takes it as its required property `overlayFrame`. Main thread
/// only.
class OverlayFrame : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the overlay's controller")
    Q_PROPERTY(qb::ThemeValues theme READ theme NOTIFY themeChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY bannersChanged)
    Q_PROPERTY(QString pausedMessage READ pausedMessage CONSTANT)
    Q_PROPERTY(QString pausedHint READ pausedHint NOTIFY bannersChanged)
    Q_PROPERTY(bool gathering READ gathering NOTIFY bannersChanged)
    Q_PROPERTY(QString gatheringMessage READ gatheringMessage NOTIFY bannersChanged)
    Q_PROPERTY(QString gatheringHint READ gatheringHint NOTIFY bannersChanged)
    Q_PROPERTY(QString page READ page NOTIFY pageChanged)

public:
    /// `compositing` answers whether a compositor draws translucent windows; without one the
    /// ground is drawn opaque.
    OverlayFrame(AppState& state, OverlayModel& model, DesktopAppearance* appearance,
                 std::function<bool()> compositing, QObject* parent = nullptr);

    /// The theme of the settings in the forced scheme, else the desktop's.
    [[nodiscard]] Theme resolvedTheme() const;
    [[nodiscard]] ThemeAppearance scheme() const;
    [[nodiscard]] ThemeValues theme() const { return m_theme; }

    [[nodiscard]] bool paused() const;
    [[nodiscard]] static QString pausedMessage();
    [[nodiscard]] QString pausedHint() const { return pausedHint(settings()); }
    [[nodiscard]] static QString pausedHint(const Settings& settings);
    [[nodiscard]] bool gathering() const;
    [[nodiscard]] QString gatheringMessage() const;
    [[nodiscard]] static QString gatheringMessage(qsizetype count);
    [[nodiscard]] QString gatheringHint() const { return gatheringHint(settings()); }
    [[nodiscard]] static QString gatheringHint(const Settings& settings);

    /// "browse", "filtering", "history", "editing" or "previewing".
    [[nodiscard]] QString page() const;

    /// A text's size as the preview page states it: "5 characters, 2 lines".
    Q_INVOKABLE [[nodiscard]] static QString measure(const QString& text);
    /// The same of a text counted already.
    [[nodiscard]] static QString measure(qsizetype characters, qsizetype lines);
    /// The pieces a text splits into at its line feeds: 1 for a text without one.
    [[nodiscard]] static qsizetype lineCount(QStringView text);

    /// Asks for focus in the search field, on the next turn of the event loop, on the browse page only.
    void focusInput();
    /// Reads the theme again (after the desktop or the settings changed).
    void refreshTheme();

Q_SIGNALS:
    void themeChanged();
    void bannersChanged();
    void pageChanged();
    /// To the view: put keyboard focus into the search field, the editor, or no text field.
    void focusQueryRequested();
    void focusDraftRequested();
    void unfocusRequested();

private:
    [[nodiscard]] const Settings& settings() const;
    void modeChanged();

    AppState& m_state;
    OverlayModel& m_model;
    QPointer<DesktopAppearance> m_appearance;
    std::function<bool()> m_compositing;
    ThemeValues m_theme;
    QString m_page;
};

} // namespace qb
