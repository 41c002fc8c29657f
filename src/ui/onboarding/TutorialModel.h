#pragma once

#include "models/Theme.h"
#include "ui/onboarding/Tutorial.h"

#include <QColor>
#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>

namespace qb {

/// What the tutorial card shows.
struct TutorialFace {
    enum class Kind { lesson, confirming, finished };

    Kind kind = Kind::lesson;
    /// The step of a lesson or a confirmation.
    TutorialStep step = TutorialStep::copy;

    [[nodiscard]] static TutorialFace lesson(TutorialStep step) { return {Kind::lesson, step}; }
    [[nodiscard]] static TutorialFace confirming(TutorialStep step) { return {Kind::confirming, step}; }
    [[nodiscard]] static TutorialFace finished() { return {Kind::finished, TutorialStep::copy}; }
    /// The lesson of the run's current step, or the finished card.
    [[nodiscard]] static TutorialFace current(const TutorialRun& run);

    bool operator==(const TutorialFace& other) const
    {
        return kind == other.kind && (kind == Kind::finished || step == other.step);
    }
};

/// The tutorial card's content, which the card view draws and the tutorial controller drives.
/// Main thread only.
class TutorialModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the tutorial's controller")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString counter READ counter NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(bool confirming READ isConfirming NOTIFY changed)
    Q_PROPERTY(bool showsSkip READ showsSkip NOTIFY changed)
    Q_PROPERTY(QString endTitle READ endTitle NOTIFY changed)
    Q_PROPERTY(QString keysHint READ keysHint NOTIFY changed)
    Q_PROPERTY(QString keysHelp READ keysHelp NOTIFY changed)
    Q_PROPERTY(QColor bodyColor READ bodyColor NOTIFY changed)
    Q_PROPERTY(QColor groundColor READ groundColor NOTIFY lookChanged)
    Q_PROPERTY(QColor tintColor READ tintColor NOTIFY lookChanged)
    Q_PROPERTY(QColor borderColor READ borderColor NOTIFY lookChanged)
    Q_PROPERTY(QColor accentColor READ accentColor NOTIFY lookChanged)
    Q_PROPERTY(QColor primaryColor READ primaryColor NOTIFY lookChanged)
    Q_PROPERTY(QColor secondaryColor READ secondaryColor NOTIFY lookChanged)
    Q_PROPERTY(double titleSize READ titleSize NOTIFY lookChanged)
    Q_PROPERTY(double bodySize READ bodySize NOTIFY lookChanged)
    Q_PROPERTY(double textSize READ textSize NOTIFY lookChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius CONSTANT)

public:
    static constexpr double width = 460;

    /// Opens on the lesson of the run's current step, or finished when every step is done.
    TutorialModel(TutorialRun run, tutorial::Naming naming, QObject* parent = nullptr);

    [[nodiscard]] const TutorialRun& run() const { return m_run; }
    void setRun(TutorialRun run);
    [[nodiscard]] const TutorialFace& face() const { return m_face; }
    void setFace(TutorialFace face);
    [[nodiscard]] const tutorial::Naming& naming() const { return m_naming; }
    void setNaming(tutorial::Naming naming);
    /// Draws the card in the theme, in its light or dark scheme; the theme's missing accent is
    /// the desktop's.
    void setLook(const Theme& theme, ThemeAppearance scheme, const QColor& desktopAccent);

    /// Called by the card's buttons; do nothing until the controller sets them.
    std::function<void()> onSkipStep = [] {};
    std::function<void()> onEnd = [] {};
    Q_INVOKABLE void skipStep() { onSkipStep(); }
    Q_INVOKABLE void end() { onEnd(); }

    [[nodiscard]] QString title() const;
    /// "2 of 6", with " · 1 of 3" on the copy lesson, or "Done".
    [[nodiscard]] QString counter() const;
    [[nodiscard]] QString body() const;
    [[nodiscard]] bool isConfirming() const { return m_face.kind == TutorialFace::Kind::confirming; }
    [[nodiscard]] bool showsSkip() const;
    [[nodiscard]] QString endTitle() const;
    /// On the card, beside its links: the key that reaches it.
    [[nodiscard]] QString keysHint() const;
    /// What a screen reader hears of the keys after the card's text.
    [[nodiscard]] QString keysHelp() const;

    /// A lesson's text is primary; confirmations and the finished card are secondary.
    [[nodiscard]] QColor bodyColor() const
    {
        return m_face.kind == TutorialFace::Kind::lesson ? m_primary : m_secondary;
    }
    [[nodiscard]] QColor groundColor() const { return m_ground; }
    [[nodiscard]] QColor tintColor() const { return m_tint; }
    [[nodiscard]] QColor borderColor() const { return m_border; }
    [[nodiscard]] QColor accentColor() const { return m_accent; }
    [[nodiscard]] QColor primaryColor() const { return m_primary; }
    [[nodiscard]] QColor secondaryColor() const { return m_secondary; }
    [[nodiscard]] double titleSize() const { return m_metrics.rowTitle; }
    [[nodiscard]] double bodySize() const { return m_metrics.body; }
    [[nodiscard]] double textSize() const { return m_metrics.glyph; }
    [[nodiscard]] double cornerRadius() const { return 12; }

Q_SIGNALS:
    void changed();
    void lookChanged();

private:
    TutorialRun m_run;
    TutorialFace m_face;
    tutorial::Naming m_naming;
    Theme::Metrics m_metrics;
    QColor m_ground = Qt::white;
    QColor m_tint = Qt::transparent;
    QColor m_border = QColor(0, 0, 0, 30);
    QColor m_accent = QColor(0, 122, 255);
    QColor m_primary = QColor(0, 0, 0, 217);
    QColor m_secondary = QColor(0, 0, 0, 140);
};

} // namespace qb
