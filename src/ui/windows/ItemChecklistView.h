#pragma once

#include "items/ItemChecklist.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qb {

/// The sectioned, searchable, foldable checklist of the two item windows, drawn from an
/// `ItemChecklist`. The host calls `refresh` whenever its ticks change.
class ItemChecklistView : public QWidget {
    Q_OBJECT
public:
    using Sections = std::function<std::vector<ItemChecklist::Section>()>;

    ItemChecklistView(Sections sections, ItemChecklist::IsOn isOn, ItemChecklist::SetOn setOn, QWidget* parent = nullptr);

    /// Shows the current ticks, counts and enabled buttons.
    void refresh();
    [[nodiscard]] ItemChecklist& checklist() { return m_checklist; }
    [[nodiscard]] QLineEdit* searchField() const { return m_search; }
    /// Whether an "All" or "None" is ticking its rows one by one: the host need not redraw
    /// for each, `ticked` follows at the end.
    [[nodiscard]] bool isTickingAll() const { return m_tickingAll; }

Q_SIGNALS:
    /// An "All" or "None" has ticked its rows.
    void ticked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    /// A group's count label and its two buttons, over the rows they cover.
    struct Group {
        std::vector<ItemChecklist::Row> rows;
        QPointer<QLabel> count;
        QPointer<QPushButton> all;
        QPointer<QPushButton> none;
    };
    struct Tick {
        ItemRef ref;
        QPointer<QCheckBox> box;
    };

    /// Lays out every line again from the sections, the search and the folding.
    void rebuild();
    /// `rebuild` once the click that asked for it is over.
    void rebuildLater();
    QWidget* header(const ItemChecklist::Section& section);
    QWidget* folderLine(const ItemChecklist::Section& section, const ItemChecklist::Line& line);
    QWidget* itemLine(const ItemChecklist::Section& section, const ItemChecklist::Line& line);
    /// Ticks or unticks the rows of a scope, then says so once.
    void tickAll(const std::vector<ItemChecklist::Row>& rows, bool on);
    /// The count and All/None buttons of a group.
    void addGroupControls(QLayout* layout, std::vector<ItemChecklist::Row> rows);

    Sections m_sections;
    ItemChecklist m_checklist;
    QLineEdit* m_search = nullptr;
    QPushButton* m_all = nullptr;
    QPushButton* m_none = nullptr;
    QScrollArea* m_scroll = nullptr;
    std::vector<Group> m_groups;
    std::vector<Tick> m_ticks;
    bool m_rebuildPending = false;
    bool m_tickingAll = false;
};

} // namespace qb
