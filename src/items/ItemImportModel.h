#pragma once

#include "items/ItemBundle.h"
#include "items/ItemChecklist.h"
#include "util/UuidKey.h"

#include <QHash>
#include <QObject>

#include <map>
#include <optional>
#include <vector>

namespace qb {

class AppState;

/// An items file that was read, set against the state: what cannot come in and why, what is
/// already here, the ticks (a ticked trigger keeps the file's actions it needs), whether what
/// is already here is replaced, and the import itself. Main thread only.
class ItemImportModel : public QObject {
    Q_OBJECT
public:
    /// The source of the variable values an import writes.
    static inline const QString importSource = QStringLiteral("Import");

    /// The names of what the state holds that a file's items are matched by: the user's own
    /// action keywords, the trigger names, the variable names and the typed texts.
    struct Names {
        QStringList actions, triggers, variables, abbreviations;
        bool operator==(const Names&) const = default;
    };
    /// What the model works out about a file before it is shown: its checklist's sections, its
    /// first ticks and its clashes. A long file's share of the work, done on any thread.
    struct Prepared {
        ItemBundle bundle;
        ItemChecklist::SharedSections sections;
        ItemRefs selection;
        /// Every item without a problem, as the first ticks but held apart from them.
        ItemRefs selectable;
        qsizetype clashCount = 0;
    };

    ItemImportModel(ItemBundle bundle, QString filename, AppState& state, QObject* parent = nullptr);
    /// A model over a file prepared against `namesHere(state)`; takes it over without more work.
    ItemImportModel(Prepared prepared, QString filename, AppState& state, QObject* parent = nullptr);

    /// Hands over the file and all worked out about it, leaving an empty model, for a window
    /// that has closed to have them freed elsewhere.
    [[nodiscard]] Prepared release();

    /// Read on the main thread, for `prepare` elsewhere.
    [[nodiscard]] static Names namesHere(const AppState& state);
    [[nodiscard]] static Prepared prepare(ItemBundle bundle, const Names& here);

    [[nodiscard]] const ItemBundle& bundle() const { return m_bundle; }
    [[nodiscard]] const QString& filename() const { return m_filename; }
    [[nodiscard]] const ItemRefs& selection() const { return m_selection; }
    [[nodiscard]] bool replacesExisting() const { return m_replacesExisting; }
    void setReplacesExisting(bool replaces);

    /// Every item of the file, in category order, then file order; repeats stay.
    [[nodiscard]] std::vector<ItemRef> refs() const { return refs(m_bundle); }
    [[nodiscard]] static std::vector<ItemRef> refs(const ItemBundle& bundle);
    /// Why the item cannot be brought in, or nothing.
    [[nodiscard]] std::optional<QString> problem(const ItemRef& ref) const { return refusal(ref, m_triggerRefusals); }
    /// Whether the state already has the item (a trigger by name, the rest by their ref's text).
    [[nodiscard]] bool isAlreadyHere(const ItemRef& ref) const;
    /// The items without a problem that are already here, ticked or not.
    [[nodiscard]] qsizetype clashCount() const;
    /// Ticks or unticks the item by the tick rules; answers the refs whose tick changed.
    ItemRefs setSelected(bool selected, const ItemRef& ref);
    /// Ticks or unticks the items as if one after another, in one go.
    ItemRefs setSelected(bool selected, const std::vector<ItemRef>& refs);
    /// Ticks or unticks every item of the file that can be, as `setSelected` with `refs()` would.
    ItemRefs setEverySelected(bool selected);

    /// Brings the ticked items into the state; answers the result text.
    QString apply();
    [[nodiscard]] static QString summary(const std::map<ItemCategory, qsizetype>& imported, qsizetype skipped,
                                         bool replaced);

    /// The checklist's sections. Worked out once and kept until the state's items change: a
    /// file of hundreds of thousands of items is not set against the state at every tick.
    [[nodiscard]] const std::vector<ItemChecklist::Section>& sections() const { return *sharedSections(); }
    [[nodiscard]] const ItemChecklist::SharedSections& sharedSections() const;

Q_SIGNALS:
    void selectionChanged();
    void replacesExistingChanged();

private:
    class AlreadyHere;

    [[nodiscard]] KeywordSet providedKeywords() const;
    [[nodiscard]] bool fileHasAction(const QString& keyword) const;

    [[nodiscard]] static std::vector<ItemChecklist::Section> makeSections(const ItemBundle& bundle,
                                                                         const AlreadyHere& here);
    [[nodiscard]] static qsizetype clashes(const std::vector<ItemChecklist::Section>& sections);
    /// Why the file's triggers that cannot be brought in cannot, by id. A trigger's ref carries
    /// no name, so these are found from the file.
    [[nodiscard]] static QHash<UuidKey, QString> triggerRefusals(const ItemBundle& bundle);
    /// Why the item cannot be brought in, or nothing; a trigger's reason is looked up.
    [[nodiscard]] static std::optional<QString> refusal(const ItemRef& ref, const QHash<UuidKey, QString>& triggerRefusals);
    void forgetSections();

    ItemBundle m_bundle;
    QString m_filename;
    QHash<UuidKey, QString> m_triggerRefusals;
    mutable ItemChecklist::SharedSections m_sections;
    mutable std::optional<qsizetype> m_clashCount;
    AppState& m_state;
    /// Every item without a problem: the first ticks, kept for an "All" or "None" of them.
    ItemRefs m_selectable;
    /// The canonical keywords of the file's actions: whether a trigger's keyword is one of them
    /// is asked for every trigger at an untick of actions.
    QSet<QString> m_fileKeywords;
    /// The file's actions that have a problem: the only ticks the trigger rule can add that
    /// `m_selectable` does not hold.
    ItemRefs m_problemActions;
    /// A set holding every tick that `m_selectable` does not (and maybe more), when known: an
    /// "All" or "None" of every item then looks up these, not every tick.
    std::optional<ItemRefs> m_outside = ItemRefs();
    ItemRefs m_selection;
    bool m_replacesExisting = false;
};

} // namespace qb
