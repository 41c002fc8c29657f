#pragma once

#include "models/EntryVersion.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace qb {

/// One line of a variable's history: the value (a sealed one masked), when it was set and what
/// set it; the current version carries the badge "current", a past one a Restore button that
/// is always clickable and only brightens under the pointer.
class VersionRow : public QWidget {
    Q_OBJECT
public:
    VersionRow(const EntryVersion& version, bool isCurrent, std::function<void()> restore, QWidget* parent = nullptr);

    /// "(empty)" for an empty value; "••••••••" for a sealed version.
    [[nodiscard]] static QString shownValue(const EntryVersion& version);
    /// The action or trigger that set the value, or "as entered".
    [[nodiscard]] static QString sourceText(const EntryVersion& version);

    [[nodiscard]] QLabel* valueLabel() const { return m_value; }
    [[nodiscard]] QLabel* dateLabel() const { return m_date; }
    [[nodiscard]] QLabel* sourceLabel() const { return m_source; }
    /// The badge of the current version; null on a past one.
    [[nodiscard]] QLabel* currentBadge() const { return m_badge; }
    /// Restore on a past version; null on the current one.
    [[nodiscard]] QPushButton* restoreButton() const { return m_restore; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovering(bool hovering);
    void elideValue();

    QString m_fullValue;
    bool m_isCurrent;
    QLabel* m_value;
    QLabel* m_date;
    QLabel* m_source;
    QLabel* m_badge = nullptr;
    QPushButton* m_restore = nullptr;
};

} // namespace qb
