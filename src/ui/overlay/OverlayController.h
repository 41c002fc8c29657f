#pragma once

#include "models/Shortcut.h"
#include "platform/HotKeys.h"
#include "platform/Workspace.h"
#include "ui/overlay/Overlay.h"
#include "ui/overlay/OverlayPlacement.h"

#include <QMetaObject>
#include <QPointF>
#include <QPointer>
#include <QQuickView>
#include <QRect>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace qb {

class AppState;
class DesktopAppearance;
class OverlayFrame;
class OverlayModel;

/// A key pressed while the overlay has the keyboard, as the overlay's key handling reads it.
struct OverlayKeyPress {
    /// The stored chord: the key's stored number and Ctrl, Shift, Alt, Super as ⌘ ⇧ ⌥ ⌃.
    Shortcut chord;
    /// The characters the key typed.
    QString text;
};

/// The overlay: one frameless panel over the application the user works in, its model and
/// frame. Shows and hides it, places it where the user left it, hands its keys to the key
/// handling, remembers the application it came from and gives that application the keyboard
/// back. Main thread only.
class OverlayController : public Overlay {
    Q_OBJECT
public:
    struct Services {
        /// The desktop's applications; without it there is nothing to return focus to.
        Workspace* workspace = nullptr;
        /// The desktop's light or dark look, followed by the automatic themes.
        DesktopAppearance* appearance = nullptr;
        /// The screens and the pointer.
        std::function<overlayPlacement::ScreenLayout()> display = overlayPlacement::current;
        /// A steady clock in milliseconds.
        std::function<qint64()> clock = nullptr;
        /// The global chords: while one is held, the keyboard's grab moves the focus, not the user.
        HotKeys* hotKeys = nullptr;
    };

    /// Losing the keyboard this soon after showing does not hide the panel.
    static constexpr qint64 resignGraceMs = 250;
    /// How long the panel waits for the keyboard it asks back once a held chord is let go.
    static constexpr int refocusWaitMs = 1000;
    /// How often the panel, waiting for a held chord's release, asks whether it was lost.
    static constexpr int releaseCheckMs = 250;
    /// How long a release the server has had may take to reach the panel.
    static constexpr int lateReleaseMs = 100;

    OverlayController(AppState& state, Services services, QObject* parent = nullptr);
    ~OverlayController() override;

    [[nodiscard]] OverlayModel& model() const { return *m_model; }
    [[nodiscard]] OverlayFrame& frame() const { return *m_frame; }
    /// The panel; null until the first showing (or when no panel can be made here).
    [[nodiscard]] QQuickView* panel() const { return m_panel; }
    [[nodiscard]] bool isVisible() const;

    /// Brings the overlay up, focused on its search field.
    void show() override;
    [[nodiscard]] QString query() const override;
    [[nodiscard]] QRect searchArea() const override;
    void lendKeyboard() override;
    void endLend() override;
    /// Takes it down; with `returningFocus` the application it came from gets the keyboard
    /// back, unless another window of ours is there to take it.
    void hide(bool returningFocus);
    /// Opens it (or keeps it open on the browse page) with `command` typed into the search
    /// field and the caret after it.
    void showCommand(const QString& command);
    /// Where a chord's result is to be pasted: the application the shown overlay came from
    /// (hiding the overlay), else the application in front.
    std::optional<Workspace::Application> dismissForHotKey();

    [[nodiscard]] bool isDraggingOut() const { return m_draggingOut; }
    void setDraggingOut(bool dragging) { m_draggingOut = dragging; }
    /// A row dragged out ended; one delivered to another application hides the overlay.
    void draggingOutEnded(bool delivered);

    /// The application to paste into; never this program.
    [[nodiscard]] const std::optional<Workspace::Application>& previousApp() const { return m_previousApp; }
    /// The frame the controller itself last gave the panel, in Qt's coordinates.
    [[nodiscard]] std::optional<QRect> placedFrame() const { return m_placedFrame; }

    /// The overlay's key handling: answers whether it consumed the key, which then never
    /// reaches the focused field.
    std::function<bool(const OverlayKeyPress&)> keyHandler;
    /// Called as the panel is made, before its QML loads: the rest of the root's required
    /// properties ("overlayPages", "overlayBands", "overlayOperations"), beside the model and
    /// the frame the controller gives it.
    std::function<QVariantMap(QQmlEngine& engine)> preparePanel;

    /// Takes the panel down for good, before what its QML binds to goes; the next showing makes
    /// another.
    void deletePanel();

    /// Puts the search field's caret at the position (UTF-16 code units) once the field holds
    /// the model's query.
    void placeCaret(int position);

Q_SIGNALS:
    /// The shown panel was taken down, however that came about.
    void hidden();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void destroyPanel();
    bool makePanel();
    void position();
    void installKeyMonitor();
    void removeKeyMonitor();
    void watchFrontmostApp();
    void stopWatchingFrontmostApp();
    void placeCaret(int caret, const QString& text, int attemptsLeft);
    void activeChanged();
    /// Takes the keyboard back that a held chord's grab gave away, or hides when it cannot.
    void chordReleased();
    /// While the panel waits for a held chord's release: a release found lost hides it.
    void releaseLost();
    void panelMoved();
    /// Writes the panel's place as the remembered position.
    void remember(const QRect& frame);
    void fitMask();
    [[nodiscard]] bool handleKey(QEvent* event);
    [[nodiscard]] bool carry(QEvent* event);
    [[nodiscard]] bool anotherWindowCanTakeFocus() const;
    [[nodiscard]] bool isOurs(const Workspace::Application& application) const;
    [[nodiscard]] qint64 now() const;

    AppState& m_state;
    Services m_services;
    std::unique_ptr<OverlayModel> m_model;
    std::unique_ptr<OverlayFrame> m_frame;
    QPointer<QQuickView> m_panel;
    bool m_keyMonitor = false;
    bool m_masked = false;
    std::optional<Workspace::Application> m_previousApp;
    qint64 m_shownAt = std::numeric_limits<qint64>::min() / 2;
    bool m_draggingOut = false;
    /// The panel lost the keyboard while a chord was held.
    bool m_refocusOnRelease = false;
    /// The keyboard is on the tutorial's card, lent while the panel had it.
    bool m_lent = false;
    QTimer* m_refocusWait = nullptr;
    /// Asks after the held chord's key while the panel waits for its release.
    QTimer* m_releaseCheck = nullptr;
    QMetaObject::Connection m_activationObserver;
    std::optional<QRect> m_placedFrame;

    /// A Ctrl+drag of the panel in progress: where it was grabbed and where the panel began.
    struct Carry {
        QPointF grabbed;
        QPoint startedAt;
    };
    std::optional<Carry> m_carry;
    /// Where the last carry put the panel on its way: the window system tells of those moves
    /// late, and they are not moves of the user's to remember again.
    QList<QPoint> m_carriedThrough;
};

} // namespace qb
