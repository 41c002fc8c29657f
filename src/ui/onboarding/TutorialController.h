#pragma once

#include "ui/onboarding/Tutorial.h"
#include "ui/onboarding/TutorialModel.h"

#include <QObject>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;
class QQuickView;
class QWindow;

namespace qb {

class AppState;
class DesktopAppearance;
class Overlay;

/// Runs the guided tutorial: offers it on the first run, keeps its card at the top of the
/// screen (in another corner when it would cover what the user is to click or read there), turns what the user does into tutorial events, and confirms each completed step for
/// a moment before the next one shows. It only watches the state; the one thing it writes is
/// the flag that the tutorial was offered. Main thread only.
class TutorialController : public QObject {
    Q_OBJECT
public:
    /// How long a confirmation stays before the next lesson, in milliseconds.
    static constexpr int confirmationMs = 2200;
    /// Of the card's top edge below the top of the screen's available area.
    static constexpr int topMargin = 16;
    /// How long the card waits for the keyboard it asked for before it counts as refused.
    static constexpr int keyboardWaitMs = 1000;

    struct Services {
        /// Its coming up and its search bar are watched; without one those steps wait for a skip.
        Overlay* overlay = nullptr;
        /// The desktop's light or dark look, followed when the theme forces none.
        DesktopAppearance* appearance = nullptr;
        /// Asks whether to start the tutorial now; the default is a dialog.
        std::function<bool()> ask = nullptr;
        /// Where on screen the card must not stand, the most important first: the Preferences
        /// window's tabs and the window itself, where the last step sends the user. The
        /// overlay's search bar comes before them all.
        std::function<QList<QRect>()> keepClear = nullptr;
        /// Moves our own window out from under the card standing at that rectangle, where its
        /// screen has room for both; says whether it moved.
        std::function<bool(const QRect& card)> makeRoom = nullptr;
    };

    TutorialController(AppState& state, Services services, QObject* parent = nullptr);
    ~TutorialController() override;

    /// Marks the tutorial offered, asks, calls `then` whatever the answer, and starts the
    /// tutorial when the user said yes.
    void offer(const std::function<void()>& then = nullptr);
    /// Starts a tutorial from its first step, or brings the running card to the front.
    void start();
    /// Ends the tutorial and removes its card; nothing of its progress is kept.
    void stop();
    /// Moves on to the next step at once, without a confirmation.
    void skipStep();
    /// Places the card again after something it keeps clear of moved.
    void reposition();
    /// Hands the keyboard to the card, on its first link, from the window of ours that has it;
    /// F6 in any window of ours does this while a card shows, unless the control with the
    /// keyboard takes F6 for itself. The card never takes the keyboard by itself.
    void takeKeyboard();
    /// Gives the keyboard back to the window it came from, or, where that went, to the one the
    /// desktop had it on before: F6 or Escape on a lesson's card. The card then takes no
    /// keyboard again.
    void giveKeyboardBack();

    [[nodiscard]] bool isRunning() const { return m_model != nullptr; }
    /// The running tutorial's content; null when none runs.
    [[nodiscard]] TutorialModel* model() const { return m_model; }
    /// The card's window; null when no tutorial runs or there is no display.
    [[nodiscard]] QQuickView* panel() const { return m_panel; }
    /// Runs while a confirmation shows; its timeout brings the next lesson.
    [[nodiscard]] QTimer& confirmationTimer() { return m_advance; }
    /// Events that came during a confirmation, oldest first.
    [[nodiscard]] const std::vector<TutorialEvent>& pending() const { return m_pending; }

    /// The default question: a dialog with "Start Tutorial" and "Not Now".
    [[nodiscard]] static bool askWithDialog();
    /// Where a card of that size goes in the screen's area: at the top centre unless that
    /// covers one of the rectangles to keep clear (the first matters most).
    [[nodiscard]] static QPoint placeCard(const QRect& area, QSize card, const QList<QRect>& keepClear);

protected:
    /// F6 in our windows while the card shows; F6 and Escape on the card.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Has a screen reader read the card out when it shows a new face.
    void announce();
    /// The keyboard went from the card (or never reached it) to where the user put it.
    void keyboardLeft();
    /// Whether the control with the keyboard takes that key for itself.
    [[nodiscard]] static bool claimedByFocus(const QKeyEvent& key);
    void beginWatching();
    void endWatching();
    void record(TutorialEvent event);
    void apply(TutorialRun::Change change, bool confirming);
    void endConfirmation();
    void showCurrentLesson();
    void resize();
    void refreshNaming();
    void refreshLook();
    QQuickView* makePanel();
    void position(QQuickView* panel);

    AppState& m_state;
    Services m_services;
    QPointer<TutorialModel> m_model;
    QQuickView* m_panel = nullptr;
    std::vector<QMetaObject::Connection> m_bag;
    QTimer m_advance;
    std::vector<TutorialEvent> m_pending;
    QSet<QUuid> m_known;
    qsizetype m_storedVariables = 0;
    bool m_trackingArmed = false;
    /// The window the card took the keyboard from.
    QPointer<QWindow> m_keyboardFrom;
    /// The card has had the keyboard since it last asked for it.
    bool m_cardHasHadKeyboard = false;
    /// Counts the card's asks for the keyboard, so that only the last one's wait counts.
    int m_keyboardAsks = 0;
    /// The face a screen reader was last told of.
    std::optional<TutorialFace> m_announced;
};

} // namespace qb
