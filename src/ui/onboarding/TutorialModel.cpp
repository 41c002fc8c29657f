/*
 * Holds what the tutorial card shows: the run, the face, the key naming and the look. The card's
 * strings are worked out from these on every read, so nothing derived can go stale. Each setter
 * stores its value and emits a signal, on which the bound properties are read again. The run and
 * the face are set separately and need not agree: a confirmation can show one step while the run
 * stands elsewhere, so some texts follow the face and others the run.
 */
#include "ui/onboarding/TutorialModel.h"

namespace qb {

TutorialFace TutorialFace::current(const TutorialRun& run)
{
    if (const std::optional<TutorialStep> step = run.current())
        return lesson(*step);
    return finished();
}

// The face is computed from m_run, not from the parameter, which has been moved from by then. This
// relies on m_run being declared before m_face.
TutorialModel::TutorialModel(TutorialRun run, tutorial::Naming naming, QObject* parent)
    : QObject(parent), m_run(std::move(run)), m_face(TutorialFace::current(m_run)), m_naming(std::move(naming))
{
}

void TutorialModel::setRun(TutorialRun run)
{
    // The face stays as it was; a caller who wants the new step's lesson must also call setFace.
    m_run = std::move(run);
    Q_EMIT changed();
}

void TutorialModel::setFace(TutorialFace face)
{
    m_face = face;
    Q_EMIT changed();
}

void TutorialModel::setNaming(tutorial::Naming naming)
{
    m_naming = std::move(naming);
    Q_EMIT changed();
}

void TutorialModel::setLook(const Theme& theme, ThemeAppearance scheme, const QColor& desktopAccent)
{
    const bool dark = scheme == ThemeAppearance::dark;
    m_metrics = theme.metrics;
    m_ground = theme.groundColor(scheme);
    if (!m_ground.isValid())
        m_ground = Qt::transparent;
    // A theme's tint counts only over a material ground; over any other ground the tint is
    // transparent.
    const bool material = std::holds_alternative<Theme::Material>(theme.ground);
    m_tint = material && theme.tint ? theme.tint->in(scheme) : QColor(Qt::transparent);
    m_border = ThemeBackground{theme, 12.0}.border(scheme);
    m_accent = theme.accent.value_or(desktopAccent);
    m_primary = dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
    m_secondary = dark ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
    Q_EMIT lookChanged();
    // bodyColor is built from the primary and secondary colours but notifies through changed, so
    // lookChanged alone would leave the body text in the old colour.
    Q_EMIT changed();
}

QString TutorialModel::title() const
{
    if (m_face.kind == TutorialFace::Kind::finished)
        return QStringLiteral("That is the tour");
    return tutorialStep::title(m_face.step);
}

QString TutorialModel::counter() const
{
    const std::optional<TutorialStep> step = m_run.current();
    if (!step)
        return QStringLiteral("Done");
    // The index counts from zero: index 1 in a run of six steps reads "2 of 6".
    QString text = QStringLiteral("%1 of %2").arg(m_run.index + 1).arg(m_run.steps.size());
    // The copy step needs several events, so its lesson also counts them; the confirmation drops
    // that part.
    if (*step == TutorialStep::copy && m_face.kind == TutorialFace::Kind::lesson)
        text += QStringLiteral(" · %1 of %2").arg(m_run.done).arg(tutorialStep::eventsNeeded(TutorialStep::copy));
    return text;
}

QString TutorialModel::body() const
{
    switch (m_face.kind) {
    case TutorialFace::Kind::lesson:
        return tutorial::instruction(m_face.step, m_naming);
    case TutorialFace::Kind::confirming:
        return tutorialStep::confirmation(m_face.step);
    case TutorialFace::Kind::finished:
        break;
    }
    return QStringLiteral("That is most of what the app is for. Quillbarrow Help in the tray menu has the rest — "
                          "abbreviations, triggers, and writing filters of your own.");
}

bool TutorialModel::showsSkip() const
{
    // Both are checked because setRun signals before setFace can follow, so a lesson face may
    // briefly stand over a finished run.
    return m_face.kind == TutorialFace::Kind::lesson && !m_run.isOver();
}

QString TutorialModel::endTitle() const
{
    return m_run.isOver() ? QStringLiteral("Close") : QStringLiteral("End tutorial");
}

QString TutorialModel::keysHint() const
{
    return m_run.isOver() ? QStringLiteral("F6: keyboard here · Esc closes") : QStringLiteral("F6: keyboard here and back");
}

QString TutorialModel::keysHelp() const
{
    // The card never takes the keyboard by itself: the user is told how to bring it there.
    return m_run.isOver()
               ? QStringLiteral("In a Quillbarrow window, F6 moves the keyboard to this card, and Esc closes it.")
               : QStringLiteral("In a Quillbarrow window, F6 moves the keyboard to this card; F6 or Esc gives it back.");
}

} // namespace qb
