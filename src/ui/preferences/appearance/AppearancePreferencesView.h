#pragma once

#include "ui/preferences/appearance/AppearancePaneModel.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QFormLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qb {

class CustomThemeEditor;
class ThemePreview;
namespace paneKit {
class GroupedForm;
}

/// The Appearance pane: the theme list beside the browsed theme's preview, and its editor or
/// the note on shipped themes.
class AppearancePreferencesView : public QWidget {
    Q_OBJECT
public:
    AppearancePreferencesView(AppState& state, const DesktopAppearance* appearance, QWidget* parent = nullptr);

    [[nodiscard]] AppearancePaneModel& model() const { return *m_model; }
    [[nodiscard]] QTreeWidget* list() const { return m_list; }
    [[nodiscard]] ThemePreview* preview() const { return m_preview; }
    [[nodiscard]] CustomThemeEditor* editor() const { return m_editor; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void refresh();
    void refreshList();
    /// The editor for the shown custom theme, or the shipped note; rebuilt only when that changes.
    void refreshLowerSections();

    AppearancePaneModel* m_model;
    QTreeWidget* m_list = nullptr;
    QTreeWidgetItem* m_shipped = nullptr;
    QTreeWidgetItem* m_yours = nullptr;
    QToolButton* m_duplicate = nullptr;
    QToolButton* m_delete = nullptr;
    paneKit::GroupedForm* m_form = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_summary = nullptr;
    ThemePreview* m_preview = nullptr;
    QPushButton* m_use = nullptr;
    QLabel* m_inUse = nullptr;
    std::vector<QPointer<QWidget>> m_lowerSections;
    CustomThemeEditor* m_editor = nullptr;
    QLabel* m_longSummary = nullptr;
    /// What the lower sections were built for: a custom theme's id, or a null id for the note.
    std::optional<QUuid> m_lowerFor;
    bool m_refreshing = false;
};

} // namespace qb
