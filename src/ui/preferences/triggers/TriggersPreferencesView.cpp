/*
 * Builds the Triggers tab by giving the shared outline view a pane model and a factory that makes
 * a `TriggerEditor` for a trigger's id.
 */
#include "ui/preferences/triggers/TriggersPreferencesView.h"

#include "ui/preferences/triggers/TriggerEditor.h"

namespace qb {

TriggersPreferencesView::TriggersPreferencesView(AppState& state, const Pasteboard* pasteboard, QWidget* parent)
    : TriggersPreferencesView(new TriggersPaneModel(state), pasteboard, parent)
{
}

TriggersPreferencesView::TriggersPreferencesView(TriggersPaneModel* model, const Pasteboard* pasteboard, QWidget* parent)
    : OutlinePaneView(
          *model, [model, pasteboard](const QUuid& id) -> QWidget* { return new TriggerEditor(model->state(), id, pasteboard); },
          parent)
    , m_model(model)
{
    // The model had to exist before the base class was constructed, so it was made without a
    // parent; from here on the view owns it.
    m_model->setParent(this);
}

} // namespace qb
