#pragma once

#include "engine/PipelineContext.h"
#include "engine/RulesEngine.h"
#include "models/Action.h"
#include "models/Formatting.h"
#include "ui/preferences/EditorTestRun.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qb {

class AppState;
class Pasteboard;

/// What the action editor shows and does, without widgets. Bound to one action by its id, never
/// by its position: moves, inserts through the API and imports reorder the state's actions
/// under it. Every edit is written into the state's actions at once (the state saves it); a
/// shipped action takes no edit but its on/off switch. Main thread only.
class ActionEditorModel : public QObject {
    Q_OBJECT
public:
    struct Services {
        /// The clipboard "Use Current Clipboard" reads; none leaves the sample empty.
        Pasteboard* pasteboard = nullptr;
        /// Opens the preferences window on its Shortcuts tab.
        std::function<void()> showShortcuts;
    };

    /// How a line of advice is drawn.
    enum class Tone { plain, secondary, warning, failure };

    /// One line with its symbol.
    struct Line {
        QString symbol;
        QString text;
        Tone tone = Tone::secondary;
        bool operator==(const Line&) const = default;
    };

    /// What uses the action.
    struct UsedBy {
        /// "Ctrl+Alt+T runs it while any app is in front", when a binding with a chord runs it.
        std::optional<QString> shortcut;
        /// The triggers that name it, in the state's order, switched-off ones included.
        std::vector<Line> triggers;
        bool operator==(const UsedBy&) const = default;
    };

    ActionEditorModel(AppState& state, const QUuid& id, Services services, QObject* parent = nullptr);
    /// Stops a test run still under way: nobody is left to see it.
    ~ActionEditorModel() override;

    [[nodiscard]] const QUuid& id() const { return m_id; }
    /// The action as the state holds it now; nothing once it is gone.
    [[nodiscard]] std::optional<Action> action() const;
    [[nodiscard]] bool isBuiltIn() const;

    // --- the header ------------------------------------------------------------------------

    /// Stores the typed text cleaned into a keyword. A keyword longer than the limit is
    /// refused: the action keeps its keyword and the warnings say the limit until the next
    /// keyword that fits.
    void setKeyword(const QString& typed);
    void setDescription(const QString& description);
    /// The one edit a shipped action takes.
    void setEnabled(bool enabled);
    /// "Run it from the search bar as  $1 | keyword".
    [[nodiscard]] QString hint() const;
    /// At most one warning about the keyword.
    [[nodiscard]] QStringList keywordWarnings() const;
    /// "Top Level", or the folder's names joined by " ▸ ".
    [[nodiscard]] QString folderLabel() const;
    /// The folders a user action may be filed in, in outline order.
    [[nodiscard]] QStringList folderChoices() const;
    /// Files the action in the folder ("" for the top level); the same folder changes nothing.
    void moveToFolder(const QString& folder);
    /// Makes "New Folder" (numbered when taken) beside the action's folder and files it there.
    void moveToNewFolder();

    // --- what it does ------------------------------------------------------------------------

    /// Changes only the kind, and only between the offered kinds.
    void setKind(ActionKind kind);
    void setText(QString Action::*field, const QString& value);
    void setFlag(bool Action::*field, bool value);
    void setScriptOutput(ScriptOutput output);
    /// The variables a pattern's ${name} stands for; secrets as bullets.
    [[nodiscard]] std::map<QString, QString> variables() const;
    /// The pipeline summary: what it reads, where the result goes, then problems and warnings.
    [[nodiscard]] std::vector<Line> pipelineSummary() const;

    // --- help ----------------------------------------------------------------------------------

    [[nodiscard]] bool editingHelp() const { return m_editingHelp; }
    void setEditingHelp(bool editing);
    void setHelp(const QString& help);
    /// The reading view's text when there is no help.
    [[nodiscard]] QString helpPlaceholder() const;

    // --- used by -------------------------------------------------------------------------------

    /// Nothing when no trigger names the action and no binding runs it.
    [[nodiscard]] std::optional<UsedBy> usedBy() const;
    void showShortcuts() const;

    // --- the test ------------------------------------------------------------------------------

    [[nodiscard]] const QString& sampleInput() const { return m_sampleInput; }
    void setSampleInput(const QString& sample);
    /// The clipboard's plain text as the sample (empty when it holds none); runs nothing.
    void useCurrentClipboard();
    /// Runs a copy of the action on the sample, off the main thread; the outcome comes back to
    /// this editor only, and to none once it is gone. A run still under way is stopped first:
    /// only the newest run's outcome is shown.
    void runTest();
    /// Stops the run under way, if any: its outcome is dropped and the test is idle again.
    void stopTest();
    [[nodiscard]] bool testing() const { return m_testing; }
    [[nodiscard]] const QString& testResult() const { return m_testResult; }
    [[nodiscard]] const QStringList& testErrors() const { return m_testErrors; }
    [[nodiscard]] const QStringList& testWarnings() const { return m_testWarnings; }
    [[nodiscard]] const std::vector<pipeline::Assignment>& testAssignments() const { return m_testAssignments; }
    [[nodiscard]] const std::optional<Formatting>& testFormatting() const { return m_testFormatting; }
    /// The note on the result's formatting, or nothing when it has no rich shape.
    [[nodiscard]] std::optional<QString> formattingNote() const;
    /// One line per assignment the run asked for, each saying nothing was stored.
    [[nodiscard]] std::vector<Line> assignmentLines() const;

    /// The note for a formatting: its rich shapes with their sizes, RTFD, RTF, then HTML.
    [[nodiscard]] static std::optional<QString> formattingNote(const std::optional<Formatting>& formatting);
    [[nodiscard]] static Line assignmentLine(const pipeline::Assignment& assignment);

Q_SIGNALS:
    /// The action or anything the editor reads of the state changed.
    void changed();
    /// The test's sample or outcome changed.
    void testChanged();

private:
    /// Applies the change to the action in the state's list, found by id. `anyAction` lets a
    /// shipped action through (its switch only).
    void edit(const std::function<void(Action&)>& change, bool anyAction = false);
    void finishTest(const RulesEngine::Outcome& outcome);

    AppState& m_state;
    QUuid m_id;
    Services m_services;
    bool m_editingHelp = false;
    /// The last keyword refused for its length.
    std::optional<QString> m_keywordProblem;

    QString m_sampleInput;
    QString m_testResult;
    QStringList m_testErrors;
    QStringList m_testWarnings;
    std::vector<pipeline::Assignment> m_testAssignments;
    std::optional<Formatting> m_testFormatting;
    bool m_testing = false;
    /// Declared last: the run is stopped before the rest of the editor goes.
    EditorTestRun m_testRun;
};

} // namespace qb
