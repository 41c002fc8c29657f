#pragma once

#include "import/ImportSource.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace qb {

class AppState;
class SerialQueue;

/// The state behind the import window: one row per source with what its survey found and
/// the user's tick, the retention the import offers to adopt, and the run that brings the
/// ticked histories in. Main thread only; surveys and reads happen off it, and what they
/// find is dropped when the model is gone by then.
class ImportModel : public QObject {
    Q_OBJECT
public:
    /// What the latest survey of a source found.
    struct Checking {
        bool operator==(const Checking&) const = default;
    };
    struct Empty {
        bool operator==(const Empty&) const = default;
    };
    struct Failed {
        QString text;
        bool operator==(const Failed&) const = default;
    };
    using Reading = std::variant<Checking, ImportSurvey, Failed, Empty>;

    struct Row {
        std::shared_ptr<const ImportSource> source;
        Reading reading = {};
        bool isSelected = false;

        [[nodiscard]] QString id() const { return source->id(); }
        [[nodiscard]] const ImportSurvey* survey() const { return std::get_if<ImportSurvey>(&reading); }
    };

    /// The retention the import offers, with the sentence that offers it.
    struct Offer {
        RetentionPeriod period;
        QString summary;
        /// The unpinned entries of the history that taking the period would remove now.
        qsizetype removes = 0;
        bool operator==(const Offer&) const = default;
    };

    Q_PROPERTY(std::vector<qb::ImportModel::Row> rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(bool matchRetention READ matchRetention WRITE setMatchRetention NOTIFY matchRetentionChanged)
    Q_PROPERTY(bool isImporting READ isImporting NOTIFY isImportingChanged)

    ImportModel(AppState& state, std::vector<std::shared_ptr<const ImportSource>> sources,
                ImportEnvironment environment = ImportEnvironment::system(), QObject* parent = nullptr);
    /// What the surveys and the run read is freed by now: its memory goes back to the system.
    ~ImportModel() override;

    [[nodiscard]] const std::vector<Row>& rows() const { return m_rows; }
    [[nodiscard]] bool matchRetention() const { return m_matchRetention; }
    void setMatchRetention(bool match);
    [[nodiscard]] bool isImporting() const { return m_isImporting; }

    /// Surveys every row, the first time only.
    void survey();
    /// Adds a row for the file, or refreshes the one it has, and surveys it.
    void add(const QString& filePath);
    void setSelected(bool selected, const QString& rowId);

    /// The ticked rows whose survey found something, in order.
    [[nodiscard]] std::vector<Row> selected() const;
    [[nodiscard]] std::optional<Offer> adoptableRetention() const;

    /// Reads the selected sources and merges them into the history; `completion` gets the
    /// summary. Does nothing, and never calls back, with nothing selected or a run under way.
    void run(std::function<void(QString)> completion);

    /// The offer for sources' retentions (name, period) against the current text and
    /// file-list periods.
    [[nodiscard]] static std::optional<Offer> adoptable(const std::vector<std::pair<QString, RetentionPeriod>>& chosen,
                                                        RetentionPeriod text, RetentionPeriod files,
                                                        const QDateTime& now, const QTimeZone& zone);
    /// Whether keeping history for `a` keeps it for less time than `b`.
    [[nodiscard]] static bool shortens(RetentionPeriod a, RetentionPeriod b, const QDateTime& now, const QTimeZone& zone);
    /// The sentence an import run ends with; empty when there is nothing to say.
    [[nodiscard]] static QString summary(qsizetype imported, qsizetype read, const QStringList& from,
                                         const QStringList& failures);
    /// What of a source an import leaves out, as the phrases its row and its summary join: the
    /// clips that are not text, then the rest the source named.
    [[nodiscard]] static QStringList leftOut(std::int64_t skipped, const QStringList& leftOut);
    /// "Left out of CopyQ: …." for a source that left anything out; else empty.
    [[nodiscard]] static QString leftOutSentence(const QString& name, std::int64_t skipped, const QStringList& leftOut);
    /// What the offer's box adds to its words: how many entries taking it removes.
    [[nodiscard]] static QString removalWarning(qsizetype removes);
    /// The sentence an import that took a retention ends with, when it removed entries.
    [[nodiscard]] static QString removalSentence(RetentionPeriod period, qsizetype removed);
    /// How the offer names a period ("24 hours", …, "Unlimited").
    [[nodiscard]] static QString label(RetentionPeriod period);

    /// The queue every model's surveys share, one at a time.
    [[nodiscard]] static SerialQueue& queue();

Q_SIGNALS:
    void rowsChanged();
    void matchRetentionChanged();
    void isImportingChanged();

private:
    void surveyOne(const std::shared_ptr<const ImportSource>& source);
    void record(const Reading& reading, const QString& rowId);
    void refreshRetentionChoice();
    [[nodiscard]] Row* row(const QString& id);
    void setImporting(bool importing);

    AppState& m_state;
    ImportEnvironment m_environment;
    std::vector<Row> m_rows;
    bool m_matchRetention = false;
    bool m_isImporting = false;
    bool m_hasSurveyed = false;
    /// What the offered period would remove, counted once for a period and the history and
    /// settings as they stand: the count walks the whole history, and the footer asks often.
    mutable std::optional<std::pair<RetentionPeriod, qsizetype>> m_removes;
};

} // namespace qb
