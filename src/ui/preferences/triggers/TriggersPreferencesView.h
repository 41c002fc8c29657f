#pragma once

#include "ui/preferences/OutlinePaneView.h"
#include "ui/preferences/triggers/TriggersPaneModel.h"

namespace qb {

class Pasteboard;

/// The Triggers tab: the outline of triggers and folders with the trigger editor beside it.
class TriggersPreferencesView : public OutlinePaneView {
    Q_OBJECT
public:
    /// `pasteboard` is where the test's "Use Current Clipboard" reads; it may be null.
    TriggersPreferencesView(AppState& state, const Pasteboard* pasteboard, QWidget* parent = nullptr);

    [[nodiscard]] TriggersPaneModel& model() const { return *m_model; }

private:
    TriggersPreferencesView(TriggersPaneModel* model, const Pasteboard* pasteboard, QWidget* parent);

    TriggersPaneModel* m_model;
};

} // namespace qb
