#pragma once

#include "update/UpdatePrompts.h"

#include <QDialog>
#include <QString>
#include <QUrl>

#include <functional>

class QPushButton;
class QCheckBox;

namespace qb {

class AppState;

/// The offer of a newer version: the program's icon, a headline, a summary, the release notes,
/// the switch for automatic checks and the answer buttons. Escape and closing the window answer
/// "later"; Return installs, or downloads when installing is not offered.
class UpdateWindow : public QDialog {
    Q_OBJECT
public:
    using Answer = UpdatePrompts::Answer;

    /// `openLink` gets the links clicked in the notes that may go to the browser.
    UpdateWindow(AppState& state, const UpdatePrompts::Offer& offer, std::function<void(const QUrl&)> openLink,
                 QWidget* parent = nullptr);

    /// Shows the offer as a modal window and returns the user's answer.
    [[nodiscard]] static Answer present(AppState& state, const UpdatePrompts::Offer& offer,
                                        std::function<void(const QUrl&)> openLink);
    /// "Quillbarrow VERSION is now available—you have CURRENT. " and the question.
    [[nodiscard]] static QString summary(const QString& version, const QString& current, bool canInstall);

    [[nodiscard]] Answer answer() const { return m_answer; }

private:
    void answerWith(Answer answer);

    AppState& m_state;
    Answer m_answer = Answer::later;
};

/// The update prompts on screen: the offer window, message boxes and the desktop's browser.
class WidgetUpdatePrompts : public UpdatePrompts {
public:
    explicit WidgetUpdatePrompts(AppState& state) : m_state(state) {}

    Answer offer(const Offer& offer) override;
    void alert(const QString& message, const QString& informative, AlertKind kind) override;
    bool failureAlert(const QString& message, const QString& informative) override;
    void openLink(const QUrl& link) override;

private:
    AppState& m_state;
};

} // namespace qb
