#pragma once

#include "items/ItemBundle.h"
#include "items/ItemChecklist.h"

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

    ItemImportModel(ItemBundle bundle, QString filename, AppState& state, QObject* parent = nullptr);

    [[nodiscard]] const ItemBundle& bundle() const { return m_bundle; }
    [[nodiscard]] const QString& filename() const { return m_filename; }
    [[nodiscard]] const ItemRefs& selection() const { return m_selection; }
    [[nodiscard]] bool replacesExisting() const { return m_replacesExisting; }
    void setReplacesExisting(bool replaces);

    /// Every item of the file, in category order, then file order; repeats stay.
    [[nodiscard]] std::vector<ItemRef> refs() const;
    /// Why the item cannot be brought in, or nothing.
    [[nodiscard]] std::optional<QString> problem(const ItemRef& ref) const;
    /// Whether the state already has the item (a trigger by name, the rest by their ref's text).
    [[nodiscard]] bool isAlreadyHere(const ItemRef& ref) const;
    /// The items without a problem that are already here, ticked or not.
    [[nodiscard]] qsizetype clashCount() const;
    void setSelected(bool selected, const ItemRef& ref);

    /// Brings the ticked items into the state; answers the result text.
    QString apply();
    [[nodiscard]] static QString summary(const std::map<ItemCategory, qsizetype>& imported, qsizetype skipped,
                                         bool replaced);

    /// The checklist's sections. Worked out once and kept until the state's items change: a
    /// file of hundreds of thousands of items is not set against the state at every tick.
    [[nodiscard]] const std::vector<ItemChecklist::Section>& sections() const;

Q_SIGNALS:
    void selectionChanged();
    void replacesExistingChanged();

private:
    class AlreadyHere;

    [[nodiscard]] KeywordSet providedKeywords() const;
    [[nodiscard]] bool fileHasAction(const QString& keyword) const;

    [[nodiscard]] std::vector<ItemChecklist::Section> makeSections() const;
    void forgetSections();

    ItemBundle m_bundle;
    QString m_filename;
    mutable std::optional<std::vector<ItemChecklist::Section>> m_sections;
    mutable std::optional<qsizetype> m_clashCount;
    AppState& m_state;
    ItemRefs m_selection;
    bool m_replacesExisting = false;
};

} // namespace qb
