#pragma once

#include "models/Entry.h"
#include "items/ItemBundle.h"
#include "items/ItemChecklist.h"

#include <QDate>
#include <QObject>

#include <optional>
#include <vector>

namespace qb {

class AppState;

/// What the export window offers and ticks: copies of the user's actions, triggers, variables
/// and abbreviations taken when it opens, with every exportable item ticked. A trigger never
/// travels without the user actions it runs. Main thread only.
class ItemExportModel : public QObject {
    Q_OBJECT
public:
    explicit ItemExportModel(const AppState& state, QObject* parent = nullptr);

    [[nodiscard]] const ItemRefs& selection() const { return m_selection; }
    [[nodiscard]] const std::vector<Action>& actions() const { return m_actions; }
    [[nodiscard]] const std::vector<Trigger>& triggers() const { return m_triggers; }
    [[nodiscard]] const std::vector<Entry>& variables() const { return m_variables; }
    [[nodiscard]] const std::vector<Abbreviation>& abbreviations() const { return m_abbreviations; }

    /// Every item, in category order, then list order.
    [[nodiscard]] std::vector<ItemRef> refs() const;
    /// Why the item cannot be exported, or nothing.
    [[nodiscard]] std::optional<QString> problem(const ItemRef& ref) const;
    /// Ticks or unticks the item by the tick rules, keeping each ticked trigger's user actions
    /// ticked; answers the refs whose tick changed.
    ItemRefs setSelected(bool selected, const ItemRef& ref);
    /// Ticks or unticks the items as if one after another, in one go.
    ItemRefs setSelected(bool selected, const std::vector<ItemRef>& refs);
    /// The secret variables, which never travel.
    [[nodiscard]] qsizetype withheldSecrets() const;

    /// The file of the ticked items, exported now.
    [[nodiscard]] ItemBundle bundle() const;
    /// The notice after `bundle` was written to the file.
    [[nodiscard]] QString summary(const ItemBundle& bundle, const QString& path) const;
    /// "Quillbarrow Items 2026-03-10.json", by the user's calendar.
    [[nodiscard]] static QString suggestedFilename(const QDate& today = QDate::currentDate());

    /// The checklist's sections.
    [[nodiscard]] std::vector<ItemChecklist::Section> sections() const;
    /// The same, worked out once: the copies they are made of never change.
    [[nodiscard]] const ItemChecklist::SharedSections& sharedSections() const;

    static inline const QString secretNote = QStringLiteral("Kept encrypted on this computer — not exported");

Q_SIGNALS:
    void selectionChanged();

private:
    [[nodiscard]] KeywordSet selectedKeywords() const;
    [[nodiscard]] bool isUserKeyword(const QString& keyword) const;

    ItemRefs m_selection;
    std::vector<Action> m_actions;
    std::vector<Trigger> m_triggers;
    std::vector<Entry> m_variables;
    std::vector<Abbreviation> m_abbreviations;
    mutable ItemChecklist::SharedSections m_sections;
};

} // namespace qb
