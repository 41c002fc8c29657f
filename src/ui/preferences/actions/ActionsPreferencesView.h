#pragma once

#include "ui/preferences/actions/ActionsPaneModel.h"
#include "ui/preferences/OutlinePaneView.h"

namespace qb {

class Pasteboard;

/// The Actions tab: the outline of actions and folders with the action editor beside it.
class ActionsPreferencesView : public OutlinePaneView {
    Q_OBJECT
public:
    /// `pasteboard` is where the action test's "Use Current Clipboard" reads; it may be null.
    ActionsPreferencesView(AppState& state, Pasteboard* pasteboard, QWidget* parent = nullptr);

    [[nodiscard]] ActionsPaneModel& model() const { return *m_model; }

private:
    ActionsPreferencesView(ActionsPaneModel* model, Pasteboard* pasteboard, QWidget* parent);

    ActionsPaneModel* m_model;
};

} // namespace qb
