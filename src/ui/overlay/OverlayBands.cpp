/*
 * Turns the state of the overlay model, the pipeline preview and the application into ready-made
 * values for QML bindings. Change signals from those three sources all lead to one refresh, which
 * rebuilds the values and then announces them with a single signal. The calls QML makes with
 * arguments are answered on the spot and stored nowhere. The sources are held by reference, not
 * owned, so they have to outlive this object's use of them.
 */
#include "ui/overlay/OverlayBands.h"

#include "store/AppState.h"
#include "ui/overlay/MarkdownRichText.h"
#include "ui/overlay/OverlayHints.h"
#include "ui/overlay/OverlayModel.h"
#include "ui/overlay/OverlayPipeline.h"
#include "ui/overlay/PipelineBand.h"
#include "ui/overlay/TextCut.h"

namespace qb {

OverlayBands::OverlayBands(OverlayModel& model, OverlayPipeline& pipeline, AppState& state, QObject* parent)
    : QObject(parent), m_model(model), m_pipeline(pipeline), m_state(state)
{
    // Whatever the bands read: recomputed whole on each change, as cheap as reading it.
    connect(&m_model, &OverlayModel::rowsChanged, this, &OverlayBands::refresh);
    connect(&m_model, &OverlayModel::suggestionChanged, this, &OverlayBands::refresh);
    connect(&m_model, &OverlayModel::recallChanged, this, &OverlayBands::refresh);
    connect(&m_model, &OverlayModel::settledHelpChanged, this, &OverlayBands::refresh);
    connect(&m_model, &OverlayModel::modeChanged, this, &OverlayBands::refresh);
    connect(&m_pipeline, &OverlayPipeline::stateChanged, this, &OverlayBands::refresh);
    connect(&m_state, &AppState::settingsChanged, this, &OverlayBands::refresh);
    connect(&m_state, &AppState::shellHistoryChanged, this, &OverlayBands::refresh);
    connect(&m_state, &AppState::historyChanged, this, &OverlayBands::refresh);
    // The signals tell only of later changes, so the first values are worked out here.
    refresh();
}

void OverlayBands::setCodeFill(const QColor& fill)
{
    // An unchanged fill stops here, sparing a rebuild and a changed() that would rerun the
    // bindings.
    if (fill == m_codeFill)
        return;
    // Stored before the refresh, which builds the help's blocks with it.
    m_codeFill = fill;
    refresh();
}

void OverlayBands::refresh()
{
    const QString& query = m_model.query();
    const bool hasRows = m_model.rows()->count() > 0;
    const std::optional<PipelineState>& pipeline = m_pipeline.state();

    m_bandShown = pipeline.has_value();
    m_band = pipeline ? pipelineBand::values(pipelineBand::band(*pipeline, query, hasRows)) : QVariantMap();
    // Set for a pipeline even while there are rows; hasRows goes only into the band.
    m_emptyMessage = pipeline ? pipelineBand::emptyMessage(query, m_state.history().empty()) : QString();

    const Settings& settings = m_state.settings();
    m_footerShown = overlayHints::footerShown(settings);
    m_hints = overlayHints::values(overlayHints::browse(
        {.query = query,
         .isPipeline = pipeline.has_value(),
         .rowCount = m_model.rows()->count(),
         .pipeline = pipeline,
         .namingEmptyDestination = m_pipeline.isNamingEmptyDestination(),
         .hasSuggestion = m_model.shellSuggestion().has_value(),
         .canRecall = m_model.canRecall(),
         .hasShellHistory = !m_state.shellHistory().isEmpty(),
         .filtering = m_model.filter().has_value()},
        settings));

    const std::optional<Action>& action = m_model.settledHelp();
    // Without a settled action the map holds "shown" alone, so the other keys must be read only
    // when it is true. An action named "Trim" with no description gets "Trim" as both.
    m_help = action ? QVariantMap{{QStringLiteral("shown"), true},
                                  {QStringLiteral("name"), action->name},
                                  {QStringLiteral("description"),
                                   action->description.isEmpty() ? action->name : action->description},
                                  {QStringLiteral("blocks"), markdownRichText::blocks(action->help, m_codeFill)}}
                    : QVariantMap{{QStringLiteral("shown"), false}};
    // Emitted last, so a binding that reads several values finds them all from the same refresh.
    Q_EMIT changed();
}

QString OverlayBands::cutLines(const QString& text, const QFont& font, qreal width, int maxLines) const
{
    return textCut::toLines(text, font, width, maxLines);
}

QVariantList OverlayBands::previewHints(int index) const
{
    const std::optional<OverlayRow> row = m_model.row(index);
    // An index without a row gives an empty list.
    return row ? overlayHints::values(overlayHints::preview(*row)) : QVariantList();
}

QVariantList OverlayBands::markdownBlocks(const QString& source) const
{
    // Blocks already handed out keep their old fill when codeFill changes; they have to be asked
    // for again.
    return markdownRichText::blocks(source, m_codeFill);
}

} // namespace qb
