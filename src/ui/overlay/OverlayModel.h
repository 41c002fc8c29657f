#pragma once

#include "engine/PipelineEditing.h"
#include "engine/PipelineExpression.h"
#include "engine/PipelineParser.h"
#include "models/Action.h"
#include "models/Entry.h"
#include "models/OverlayFilter.h"
#include "models/OverlayRow.h"
#include "store/HistoryIndex.h"
#include "ui/overlay/OverlayRowList.h"
#include "ui/overlay/OverlaySearch.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtQmlIntegration/qqmlintegration.h>

#include <climits>
#include <optional>
#include <vector>

namespace qb {

class AppState;

/// The one model behind the overlay: what the user typed, the highlighted row, the page, the kind
/// filter, the rows and what completes or recalls a pipeline. Kept in step with the state by its
/// subscriptions; main thread only. It decides what the views show and holds no view.
class OverlayModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the overlay's controller")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(qb::OverlayModel::Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(std::optional<qb::OverlayFilter> filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(int filterSelection READ filterSelection NOTIFY filterSelectionChanged)
    Q_PROPERTY(std::vector<int> filterCounts READ filterCounts NOTIFY filterCountsChanged)
    Q_PROPERTY(int versionSelection READ versionSelection WRITE setVersionSelection NOTIFY versionSelectionChanged)
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
    Q_PROPERTY(qb::OverlayRowList* rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(int focusRequests READ focusRequests NOTIFY focusRequestsChanged)
    Q_PROPERTY(std::optional<qb::OverlayModel::ShellSuggestion> suggestion READ shellSuggestion NOTIFY suggestionChanged)
    Q_PROPERTY(std::optional<qb::Action> settledHelp READ settledHelp NOTIFY settledHelpChanged)
    Q_PROPERTY(std::optional<qb::OverlayModel::Recall> recall READ recall NOTIFY recallChanged)

public:
    /// The page shown, with what it shows.
    struct Mode {
        enum class Page { history, previewing, editing, browse, filtering };
        Page page = Page::browse;
        /// The entry of the history and editing pages.
        std::optional<Entry> entry = std::nullopt;
        /// The row of the preview page.
        std::optional<OverlayRow> row = std::nullopt;

        [[nodiscard]] static Mode history(Entry entry) { return {Page::history, std::move(entry), std::nullopt}; }
        [[nodiscard]] static Mode previewing(OverlayRow row) { return {Page::previewing, std::nullopt, std::move(row)}; }
        [[nodiscard]] static Mode editing(Entry entry) { return {Page::editing, std::move(entry), std::nullopt}; }
        [[nodiscard]] static Mode browse() { return {}; }
        [[nodiscard]] static Mode filtering() { return {Page::filtering, std::nullopt, std::nullopt}; }
        bool operator==(const Mode&) const = default;
    };

    /// A walk through the shell history in progress.
    struct Recall {
        /// The query before the walk began, restored when it walks back past the newest command.
        QString typed;
        /// The query's source step when it was a pipeline, else empty.
        QString source;
        /// 1-based into the shell history, newest first; 0 before the first.
        int position = 0;
        /// What the walk last wrote into the query.
        QString written;
        bool operator==(const Recall&) const = default;
    };

    /// The ghost completion of a pipeline from the shell history.
    struct ShellSuggestion {
        /// The query with the ghost appended.
        QString completed;
        /// The greyed rest that Tab accepts.
        QString ghost;
        bool operator==(const ShellSuggestion&) const = default;
    };

    /// For a builder, no limit on the rows.
    static constexpr int noLimit = INT_MAX;
    /// The reference, destination and filter rows of a pipeline list at most this many.
    static constexpr int pipelineRowLimit = 9;
    /// How long the query and the selection rest before the highlighted action's help shows.
    static constexpr int helpSettleMs = 1000;

    /// The filter menu's lines: no filter, then each kind.
    [[nodiscard]] static const std::vector<std::optional<OverlayFilter>>& filterChoices();

    // --- the row builders: pure functions of their arguments --------------------------

    /// The search rows: matching variables, then history entries, then actions.
    [[nodiscard]] static std::vector<OverlayRow> makeRows(const QString& query, const History& history,
                                                          const std::vector<Action>& actions,
                                                          const std::vector<Entry>& variables,
                                                          std::optional<OverlayFilter> filter, int limit);
    /// The variables offered for a reference or destination being typed.
    [[nodiscard]] static std::vector<OverlayRow> variableRows(const pipeline::Fragment& fragment,
                                                              const std::vector<Entry>& variables, int limit);
    /// The actions offered for a filter step being typed.
    [[nodiscard]] static std::vector<OverlayRow> filterRows(const QString& query, const std::vector<Action>& actions,
                                                            int limit);
    /// The rest of the newest earlier command that the query's chain begins.
    [[nodiscard]] static std::optional<ShellSuggestion> suggestion(const QString& query, const QStringList& commands);

    explicit OverlayModel(AppState& state, QObject* parent = nullptr);
    ~OverlayModel() override;

    // --- published values ------------------------------------------------------------

    [[nodiscard]] const QString& query() const { return m_query; }
    void setQuery(const QString& query);
    /// The longest text the search bar takes, in UTF-16 code units.
    static constexpr int longestQuery = 32767;
    /// The search bar's text as typed or pasted: the new query, unless it is longer than
    /// `longestQuery`, which is refused whole (`queryRefused`) rather than cut to a command
    /// nobody wrote. Answers whether it was taken.
    Q_INVOKABLE bool editQuery(const QString& text);
    [[nodiscard]] int selection() const { return m_selection; }
    void setSelection(int selection);
    [[nodiscard]] const Mode& mode() const { return m_mode; }
    void setMode(Mode mode);
    [[nodiscard]] std::optional<OverlayFilter> filter() const { return m_filter; }
    void setFilter(std::optional<OverlayFilter> filter);
    [[nodiscard]] int filterSelection() const { return m_filterSelection; }
    [[nodiscard]] const std::vector<int>& filterCounts() const { return m_filterCounts; }
    [[nodiscard]] int versionSelection() const { return m_versionSelection; }
    void setVersionSelection(int selection);
    [[nodiscard]] const QString& draft() const { return m_draft; }
    void setDraft(const QString& draft);
    /// The rows, made as a view asks for them.
    [[nodiscard]] OverlayRowList* rows() const { return m_rows; }
    [[nodiscard]] int focusRequests() const { return m_focusRequests; }
    /// Asks the view to put keyboard focus back into the search field.
    void requestFocus();
    [[nodiscard]] const std::optional<ShellSuggestion>& shellSuggestion() const { return m_suggestion; }
    [[nodiscard]] const std::optional<Action>& settledHelp() const { return m_settledHelp; }
    [[nodiscard]] const std::optional<Recall>& recall() const { return m_recall; }

    // --- queries -----------------------------------------------------------------------

    [[nodiscard]] std::optional<OverlayRow> row(int index) const { return m_rows->at(index); }
    /// On the history page, the shown entry's version at the index.
    [[nodiscard]] std::optional<EntryVersion> version(int index) const;
    [[nodiscard]] bool isRecalling() const { return m_recall.has_value(); }
    /// Whether Up and Down walk the shell history now.
    [[nodiscard]] bool canRecall() const;
    [[nodiscard]] bool isPipeline() const;
    /// On the browse page, the highlighted action when it has help.
    [[nodiscard]] std::optional<Action> helpOfHighlightedAction() const;

    // --- commands ----------------------------------------------------------------------

    /// Back to the opening state: browse page, empty query, no filter, no recall.
    void reset();
    /// Moves the highlight of the current page, wrapping around.
    void moveSelection(int step);
    /// Opens the filter menu with its counts.
    void beginFiltering();
    /// Applies a line of the filter menu; false for an index outside it.
    bool chooseFilter(int index);
    /// Opens the version history; false for an entry with a single version.
    bool showHistory(const Entry& entry);
    /// Opens the editor on the entry's current value.
    void edit(const Entry& entry);
    /// Shows the next older shell command; false at the oldest.
    bool recallEarlier();
    /// Shows the next newer one, or what was typed; false without a recall.
    bool recallLater();
    /// Completes a filter step with the highlighted action.
    bool completeHighlightedFilter();
    bool completeReference(const QString& name);
    bool completeDestination(const QString& name);
    /// Completes the filter step, or the search inside an open "$(", with the keyword.
    void complete(const QString& keyword);
    /// Appends a reference to the query, or makes it the query.
    void insertReference(const pipeline::Reference& reference);
    /// Starts a written-out list; answers the caret position in UTF-16 code units.
    int startList(const QString& token);
    /// Adds to the written-out list the query begins with; answers the caret position.
    std::optional<int> addToList(const QString& token);

    /// Whether the last rebuild of the rows only retested the matches of the one before (for tests).
    [[nodiscard]] bool lastSearchNarrowed() const { return m_search.lastPassNarrowed(); }

Q_SIGNALS:
    void queryChanged();
    /// A text of `length` code units was too long for the search bar and left out.
    void queryRefused(int length);
    void selectionChanged();
    void modeChanged();
    void filterChanged();
    void filterSelectionChanged();
    void filterCountsChanged();
    void versionSelectionChanged();
    void draftChanged();
    /// After every rebuild of the rows.
    void rowsChanged();
    void focusRequestsChanged();
    void suggestionChanged();
    void settledHelpChanged();
    void recallChanged();

private:
    void rebuildRows();
    void updateSuggestion();
    void setRecall(std::optional<Recall> recall);
    void setSettledHelp(std::optional<Action> help);
    void showCommand(Recall recall, int position);
    [[nodiscard]] std::optional<OverlayRow> rowAt(const RowPlace& place) const;

    AppState& m_state;
    /// The search over the history, its texts brought in step first when the history changed.
    OverlaySearch& preparedSearch();
    OverlaySearch m_search;
    bool m_searchStale = true;
    OverlayRowList* m_rows = nullptr;
    QTimer m_helpTimer;

    QString m_query;
    int m_selection = 0;
    Mode m_mode;
    std::optional<OverlayFilter> m_filter;
    int m_filterSelection = 0;
    std::vector<int> m_filterCounts;
    int m_versionSelection = 0;
    QString m_draft;
    int m_focusRequests = 0;
    std::optional<ShellSuggestion> m_suggestion;
    std::optional<Action> m_settledHelp;
    std::optional<Recall> m_recall;
};

} // namespace qb
