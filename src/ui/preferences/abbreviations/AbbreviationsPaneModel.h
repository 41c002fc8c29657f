#pragma once

#include "models/Abbreviation.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace qb {

class AbbreviationWatcherControl;
class AppState;

/// The Abbreviations pane without its widgets: the state's abbreviations edited in place, the
/// warnings, the count, a pipeline expansion's summary and preview, and the watcher's trouble.
/// Every edit names its abbreviation by id. Main thread only.
class AbbreviationsPaneModel : public QObject {
    Q_OBJECT
public:
    /// One line of a pipeline expansion's summary.
    struct SummaryLine {
        QString text;
        QString symbol;
        /// Drawn in orange.
        bool warning = false;
        bool operator==(const SummaryLine&) const = default;
    };

    /// What the preview box shows.
    struct Preview {
        std::optional<QString> text;
        std::optional<QString> problem;
        bool operator==(const Preview&) const = default;
    };

    static inline const QString explanation = QStringLiteral(
        "Type an abbreviation anywhere and it turns into its expansion: `!email` becomes your address. The characters "
        "typed are taken back out and the expansion is typed in their place — nothing goes on the clipboard, so what "
        "you copied is still there. A **pipeline** expansion runs when it fires: `$signature` types a variable, "
        "`$1 | trim` types the clipboard, `$1 | jira-link` types what an action makes of it.");

    /// `watcher` may be null: nothing is then shown about it.
    AbbreviationsPaneModel(AppState& state, AbbreviationWatcherControl* watcher, QObject* parent = nullptr);

    [[nodiscard]] AppState& state() const { return m_state; }
    [[nodiscard]] const std::vector<Abbreviation>& abbreviations() const;
    [[nodiscard]] std::optional<Abbreviation> abbreviation(const QUuid& id) const;
    /// Writes the abbreviation back over the one with its id; nothing when that one is gone.
    /// Writes the abbreviation back; a typed text over the name limit is refused whole, and
    /// `typedRefusal` says why until the next edit.
    void setAbbreviation(const Abbreviation& abbreviation);
    [[nodiscard]] const std::optional<QString>& typedRefusal() const { return m_typedRefusal; }

    // --- selection, adding, removing ---
    [[nodiscard]] const std::optional<QUuid>& selection() const { return m_selection; }
    void setSelection(const std::optional<QUuid>& id);
    /// The selected abbreviation while it is in the list.
    [[nodiscard]] std::optional<Abbreviation> selected() const;
    /// "!abbr" and the first number no typed text takes, exactly.
    [[nodiscard]] static QString uniqueKeyword(const std::vector<Abbreviation>& abbreviations);
    QUuid add();
    [[nodiscard]] bool canRemove() const { return m_selection.has_value(); }
    void removeSelected();

    // --- what the table and the bar show ---
    /// "4 abbreviations", or "3 of 4 watched for" while some cannot fire.
    [[nodiscard]] const QString& countText() const { return m_countText; }
    [[nodiscard]] const std::optional<QString>& duplicateWarning() const { return m_duplicateWarning; }
    /// The "Expands to" cell.
    [[nodiscard]] static QString displayText(const Abbreviation& abbreviation);

    // --- the detail box ---
    [[nodiscard]] static QString detailTitle(const Abbreviation& abbreviation);
    [[nodiscard]] static QString placeholder(AbbreviationKind kind);
    [[nodiscard]] static bool isLettersAndDigits(const QString& typed);
    /// The orange notes under the expansion, in order.
    [[nodiscard]] static QStringList warnings(const Abbreviation& abbreviation);
    /// What a pipeline expansion reads, where its result goes, its problems and warnings.
    [[nodiscard]] std::vector<SummaryLine> summary(const Abbreviation& abbreviation) const;

    // --- the preview ---
    /// Runs the expansion against the clipboard as it is now, on the rules engine's queue.
    void runPreview(const QUuid& id);
    [[nodiscard]] bool previewing() const { return m_previewing; }
    /// The last result, shown only in the box of the abbreviation it ran for.
    [[nodiscard]] Preview preview(const QUuid& id) const;

    // --- the watcher ---
    /// The banner's message, while the watcher is in trouble.
    [[nodiscard]] std::optional<QString> banner() const;
    /// "Try Again": stops the watcher and hands it back its armed list.
    void restartWatcher();
    /// Each time the pane comes on screen and every two seconds while it is.
    void recheckWatcher();

Q_SIGNALS:
    void changed();

private:
    /// The count and the duplicate warning walk the whole list: done once per change of the
    /// list, never for a change of selection or preview.
    void listChanged();

    AppState& m_state;
    QPointer<AbbreviationWatcherControl> m_watcher;
    std::optional<QUuid> m_selection;
    std::optional<QUuid> m_previewFor;
    Preview m_preview;
    bool m_previewing = false;
    QString m_countText;
    std::optional<QString> m_duplicateWarning;
    std::optional<QString> m_typedRefusal;
};

} // namespace qb
