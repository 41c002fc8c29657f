#pragma once

#include "models/ThemeSelection.h"
#include "platform/Notices.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QTimer>

#include <memory>

class QQuickItem;
class QQuickView;
class QPropertyAnimation;

namespace qb {

class AppState;
class DesktopAppearance;
struct Theme;

/// The short notice on screen: one small frameless window near the bottom of the primary
/// screen with the program's glyph above a line or a few of text. It floats above other
/// windows, never takes focus or clicks, and fades out by itself after a time that grows with
/// the length of the text. A new notice takes the place of the one showing.
///
/// Lives on the main thread; `show` and `hide` may be called from any thread.
class Toast : public QObject, public Notices {
    Q_OBJECT
public:
    /// The text wraps at this width.
    static constexpr double wrapWidth = 420;
    static constexpr int maxLines = 4;
    static constexpr double minPanelWidth = 200;
    static constexpr double maxPanelWidth = 460;
    /// Of the panel's bottom edge above the bottom of the screen's available area.
    static constexpr double bottomMargin = 80;
    static constexpr double cornerRadius = 12;
    /// How long the fade out takes, in seconds.
    static constexpr double fadeSeconds = 0.25;

    /// The text as laid out: its lines (the last one cut with an ellipsis when the text needs
    /// more than `maxLines`) and the size the whole text takes wrapped at `wrapWidth`.
    struct Label {
        QStringList lines;
        double fittingWidth = 0;
        double fittingHeight = 0;
        double lineHeight = 0;
    };

    /// The sizes a notice takes, in pixels.
    struct Measurement {
        double panelWidth = 0;
        double panelHeight = 0;
        double labelHeight = 0;

        bool operator==(const Measurement&) const = default;
    };

    /// `appearance` is the desktop's light or dark look, followed when the theme forces
    /// none; without one the notice is drawn light.
    explicit Toast(AppState& state, DesktopAppearance* appearance = nullptr, QObject* parent = nullptr);
    ~Toast() override;

    void show(const QString& text, Tone tone, double duration) override;
    void hide() override;

    /// The notice window; null until the first notice.
    [[nodiscard]] QQuickView* panel() const { return m_panel; }
    /// The opacity the notice is drawn with: 1 while it shows, falling to 0 as it fades.
    [[nodiscard]] double alpha() const;

    /// The font of the notice text: the desktop's font at 13 pixels, medium weight.
    [[nodiscard]] static QFont font();
    /// Lays `text` out in `font` (plain text; its own line breaks count).
    [[nodiscard]] static Label makeLabel(const QString& text, const QFont& font);
    [[nodiscard]] static Measurement measure(const Label& label);
    /// How long a notice stays before it fades, in seconds: the caller's duration, or longer
    /// when the text takes longer to read (a twenty-second of a second per character past a
    /// moment's glance, at most 6 seconds).
    [[nodiscard]] static double delay(const QString& text, double duration);
    /// The program's glyph (a clipboard with a face) fitted into `rect`, centred.
    [[nodiscard]] static QPainterPath glyphPath(const QRectF& rect);
    /// The edges of the pieces the glyph is made of, still curves, fitted as `glyphPath` fits the
    /// glyph. A wide round pen along them, under the filled glyph, rings it as it would along the
    /// glyph's own outline, at a small part of the cost: joining the pieces leaves an outline of
    /// over a thousand short segments, at each of whose joins the pen draws an arc.
    [[nodiscard]] static QPainterPath glyphEdges(const QRectF& rect);

    /// The colour of the text in a tone and scheme.
    [[nodiscard]] static QColor toneColor(Tone tone, ThemeAppearance scheme);
    /// The ordinary text colour of a scheme, also the glyph's colour.
    [[nodiscard]] static QColor labelColor(ThemeAppearance scheme);

private:
    void showHere(const QString& text, Tone tone, double duration);
    void hideHere();
    QQuickView* makePanel();
    /// Gives the panel the current theme's background and returns the scheme it is drawn in.
    ThemeAppearance dress(QQuickItem* root);
    void fade();

    AppState& m_state;
    QPointer<DesktopAppearance> m_appearance;
    QQuickView* m_panel = nullptr;
    QTimer m_dismissWork;
    QPropertyAnimation* m_fade = nullptr;
    /// Counts the notices shown; a fade hides the panel only when no newer notice came since
    /// it started.
    quint64 m_generation = 0;
    quint64 m_fadeGeneration = 0;
};

} // namespace qb
