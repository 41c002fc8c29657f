#pragma once

#include "ui/preferences/sounds/SoundsPaneModel.h"

#include <QWidget>

#include <map>

class QCheckBox;
class QComboBox;

namespace qb {

/// The Sounds pane: the master switch and one row per moment, each with its switch, its sound
/// and a button to hear it.
class SoundsPreferencesView : public QWidget {
    Q_OBJECT
public:
    SoundsPreferencesView(AppState& state, SoundsPaneModel::Services services, QWidget* parent = nullptr);

    [[nodiscard]] SoundsPaneModel& model() const { return *m_model; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct CueRow {
        QWidget* row = nullptr;
        QCheckBox* enabled = nullptr;
        QComboBox* sound = nullptr;
    };

    void build();
    void refresh();

    SoundsPaneModel* m_model;
    QCheckBox* m_enabled = nullptr;
    std::map<SoundEvent, CueRow> m_rows;
};

} // namespace qb
