#pragma once

#include "ui/preferences/variables/ValuePopup.h"


class QLabel;
class QLineEdit;
class QPushButton;

namespace qb {

/// The Value cell of a secret variable: a mask and a lock that never show the value, opening a
/// popup where the owner reveals the current value after unlocking, and seals a new one. The
/// plaintext lives only in the revealed label and the masked field while the popup is open;
/// both are emptied whenever it closes. Failures go to the pane's problem text, which stays
/// until the next reveal or save. Main thread only.
class SecretValueEditor : public ValueCellEditor {
    Q_OBJECT
public:
    static inline const QString revealHelp = QStringLiteral("Read this secret. Needs your login password.");

    SecretValueEditor(VariableHandle variable, QWidget* parent = nullptr);
    ~SecretValueEditor() override;

    /// Unlocks (asking the owner unless the store is still open), then shows the current value.
    void reveal();
    /// Seals the new value typed as the variable's current version, then closes the popup.
    void save();

    // What the popup shows, for tests and the screenshots.
    [[nodiscard]] QPushButton* revealButton() const { return m_reveal; }
    [[nodiscard]] QLabel* revealedLabel() const { return m_revealed; }
    [[nodiscard]] QLineEdit* draftField() const { return m_draft; }
    [[nodiscard]] QPushButton* saveButton() const { return m_save; }
    [[nodiscard]] QLabel* problemLabel() const { return m_problem; }

private:
    void buildPopup();
    void unlock(const QString& reason, std::function<void()> then);
    void setRevealed(const std::optional<QString>& plaintext);
    void setProblem(const std::optional<QString>& problem);
    void refresh() override;
    void forget();

    QPushButton* m_reveal = nullptr;
    QLabel* m_revealed = nullptr;
    QLineEdit* m_draft = nullptr;
    QPushButton* m_save = nullptr;
    QLabel* m_problem = nullptr;
};

} // namespace qb
