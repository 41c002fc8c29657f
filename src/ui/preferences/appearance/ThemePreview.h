#pragma once

#include "models/Entry.h"
#include "models/Action.h"
#include "models/Theme.h"

#include <QQuickWidget>

#include <optional>
#include <vector>

namespace qb {

/// A still likeness of the overlay in a given theme and scheme, drawn with the overlay's own
/// row view. Takes no keys or clicks.
class ThemePreview : public QQuickWidget {
    Q_OBJECT
public:
    /// The sample rows: two history items and one shipped action.
    struct Samples {
        std::vector<Entry> items;
        std::optional<Action> action;
    };

    explicit ThemePreview(QWidget* parent = nullptr);

    void setTheme(const Theme& theme, ThemeAppearance scheme);

    /// Built the first time any preview needs them and kept for the run, so their ages grow.
    [[nodiscard]] static const Samples& samples();

Q_SIGNALS:
    /// The likeness took its height for the theme now drawn.
    void fitted(int height);

private:
    void fitHeight();

    bool m_fitting = false;
};

} // namespace qb
