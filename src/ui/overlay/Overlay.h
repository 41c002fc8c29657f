#pragma once

#include <QObject>
#include <QRect>
#include <QString>

namespace qb {

/// The overlay as the tray menu and the tutorial reach it: they open it, and watch it come up
/// and what is typed in its search bar. Main thread only.
class Overlay : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Brings the overlay up over the application the user is working in.
    virtual void show() = 0;
    /// The text of the search bar.
    [[nodiscard]] virtual QString query() const = 0;
    /// Where the search bar stands on screen; empty while the overlay is hidden.
    [[nodiscard]] virtual QRect searchArea() const { return {}; }
    /// The tutorial's card takes the keyboard from the shown overlay for a moment: losing it to
    /// the card does not take the overlay down, so what was typed is there when it comes back.
    virtual void lendKeyboard() {}
    /// The card no longer holds the keyboard lent: given back, or taken by the user elsewhere.
    /// An overlay that does not get it back soon goes, as after any loss.
    virtual void endLend() {}

Q_SIGNALS:
    /// The overlay came up, each time it does.
    void shown();
    /// The text of the search bar changed.
    void queryChanged();
};

} // namespace qb
