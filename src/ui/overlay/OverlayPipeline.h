#pragma once

#include "engine/PipelineEditing.h"
#include "engine/PipelineEvaluation.h"
#include "engine/PipelineExpression.h"
#include "platform/ListDealer.h"
#include "platform/Notices.h"
#include "models/OverlayRow.h"
#include "platform/Workspace.h"
#include "store/TextKey.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace qb {

class AppState;
class OverlayModel;
class Paster;
class ResultWriter;
class SerialQueue;

/// The live preview of one query text that reads as a pipeline.
struct PipelineState {
    /// The query text this state describes.
    QString query = {};
    /// The last evaluation of this query text; nothing before the first and while unevaluated.
    std::optional<pipeline::Outcome> outcome = std::nullopt;
    std::optional<QString> parseError = std::nullopt;
    /// The last filter step still being typed: a name no action has, or "" after a bare "|".
    std::optional<QString> incompleteFilter = std::nullopt;
    /// The "$" or "@" reference being typed while it names nothing yet.
    std::optional<pipeline::Fragment> incompleteReference = std::nullopt;
    std::optional<pipeline::Destination> destination = std::nullopt;
    /// From scheduling an evaluation until its result is published.
    bool evaluating = false;

    /// Compares the outcomes by what the views draw of them only.
    bool operator==(const PipelineState& other) const;
};

/// The overlay's pipelines: previews the query while it reads as a pipeline, and on Return runs
/// it, unlocking a secret once when the run needs one, then stores, writes or pastes its result.
/// Evaluation runs on the overlay's own serial queue with copies taken on the main thread; the
/// rest lives on the main thread. The overlay controller owns it and forwards to it.
class OverlayPipeline : public QObject {
    Q_OBJECT
public:
    /// What a run's result reaches. Every pointer may be null: that part is then left out.
    struct Services {
        ResultWriter* writer = nullptr;
        /// Deals a list result out one element per paste.
        ListDealer* dealer = nullptr;
        /// The paste keystroke into the application the user came from.
        Paster* paster = nullptr;
        std::shared_ptr<Notices> notices = nullptr;
        /// The application the overlay was called up over.
        std::function<std::optional<Workspace::Application>()> previousApp = [] { return std::nullopt; };
        /// Hides the overlay, giving the previous application its focus back.
        std::function<void()> hide = [] {};

        // The row actions' side of a row, for the completions; when missing, they do not apply.
        /// A history item's position or a named variable's name.
        std::function<std::optional<pipeline::Reference>(const OverlayRow&)> reference = nullptr;
        /// As `reference`, but a list variable as "@name".
        std::function<std::optional<pipeline::Reference>(const OverlayRow&)> rowReference = nullptr;
        /// Chooses the row of a plain query.
        std::function<void(int index)> activate = nullptr;
        /// Adds the row to the list being written out in the query.
        std::function<bool(int index)> gather = nullptr;
    };

    /// Called on the main thread with the outcome, the query's destination and the key the
    /// history files the outcome's text under, made beside the evaluation: it reads the whole
    /// text, which may be hundreds of megabytes. No key when the run failed or stores its result.
    using RunCompletion = std::function<void(const pipeline::Outcome&, const std::optional<pipeline::Destination>&,
                                             const std::optional<TextKey>&)>;

    OverlayPipeline(OverlayModel& model, AppState& state, Services services, QObject* parent = nullptr);
    ~OverlayPipeline() override;

    /// The preview of the current query; nothing while the query is no pipeline.
    [[nodiscard]] const std::optional<PipelineState>& state() const { return m_state; }
    [[nodiscard]] bool isPipeline() const { return m_state.has_value(); }
    /// A destination is being typed at the end of the query and has no name yet ("… > $").
    [[nodiscard]] bool isNamingEmptyDestination() const;

    /// Return on a pipeline query: runs the query as it stands now, for real. Nothing while a
    /// run is still working or waiting for its secret: one Return, one result.
    void run();
    /// Evaluates `query` for real; the completion is called once on the main thread, or not at
    /// all when the text is no pipeline or the run was stopped.
    void runPipeline(const QString& query, RunCompletion completion);
    /// The overlay went: the run being evaluated stops before its next step (a script it runs
    /// is ended), and its result is dropped, so nothing is written or pasted afterwards. A run
    /// waiting for its secret to be unlocked goes on: the prompt took the panel away.
    void stopRun();
    /// A run is being evaluated, or waits for its secret.
    [[nodiscard]] bool isRunning() const { return m_runStop != nullptr || m_unlocking; }
    /// Asks the owner to unlock the secrets for the named one, then calls `then`; a failure is
    /// reported instead.
    void unlock(const QString& name, std::function<void()> then);
    /// A click on a row, or Ctrl and its digit: completes what a pipeline query is typing with
    /// the row, or chooses the row of a plain query.
    void use(int index);
    /// Writes the variable row's name into the destination being typed.
    bool completeDestination(int index);
    /// Writes the row's reference in place of the reference being typed.
    bool completeReference(int index);
    /// Writes the action row's keyword in place of the filter being typed.
    void completeFilter(int index);
    /// Alt+Return and Alt with a digit: completes, or adds the row's reference to the query.
    void insertReference(int index);
    /// Tab on a plain query: starts a pipeline on the row; false when the row cannot start one.
    bool startShellEntry(int index);

    /// Applies a line of the filter menu and says what the list shows now; false when the index
    /// is no line of it.
    bool chooseFilter(int index);

    /// The queue every preview and run evaluates on, one for the whole run.
    [[nodiscard]] static SerialQueue& evaluationQueue();

Q_SIGNALS:
    /// The preview changed (equal states are not announced).
    void stateChanged();

private:
    void schedule(const QString& query);
    void publish(std::optional<PipelineState> state);
    void finishRun(const pipeline::Outcome& outcome, const std::optional<pipeline::Destination>& destination,
                   const std::optional<TextKey>& key, const QString& query,
                   const std::optional<Workspace::Application>& app, bool hasUnlocked);
    void writeResult(const pipeline::Outcome& outcome, const std::optional<TextKey>& key, const std::optional<QString>& label,
                     const std::optional<Workspace::Application>& app);
    void pasteInto(const std::optional<Workspace::Application>& app);
    void reportErrors(const QStringList& errors);

    OverlayModel& m_model;
    AppState& m_appState;
    Services m_services;
    std::optional<PipelineState> m_state = std::nullopt;
    /// The stop of the run being evaluated, if any.
    std::shared_ptr<std::atomic_bool> m_runStop;
    /// A run asked for its secret and waits for the answer.
    bool m_unlocking = false;
};

} // namespace qb
