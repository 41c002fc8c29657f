/*
 * Builds the action outline's model and hands it to the shared outline pane, along with a factory
 * that makes an editor for an id and routes its duplicate requests back to the model.
 */
#include "ui/preferences/actions/ActionsPreferencesView.h"

#include "ui/preferences/actions/ActionEditor.h"

namespace qb {

ActionsPreferencesView::ActionsPreferencesView(AppState& state, Pasteboard* pasteboard, QWidget* parent)
    : ActionsPreferencesView(new ActionsPaneModel(state), pasteboard, parent)
{
}

ActionsPreferencesView::ActionsPreferencesView(ActionsPaneModel* model, Pasteboard* pasteboard, QWidget* parent)
    : OutlinePaneView(
          *model,
          [model, pasteboard](const QUuid& id) -> QWidget* {
              auto* editor = new ActionEditor(model->state(), id, ActionEditorModel::Services{.pasteboard = pasteboard, .showShortcuts = {}});
              QObject::connect(editor, &ActionEditor::duplicateRequested, model, &ActionsPaneModel::duplicateAction);
              return editor;
          },
          parent)
    , m_model(model)
{
    // The model had no parent until now, since it must exist before this view does.
    m_model->setParent(this);
}

} // namespace qb
