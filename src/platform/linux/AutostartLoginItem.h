#pragma once

#include "platform/LoginItem.h"

namespace qb {

/// The desktop's autostart folder: the program starts at login while its desktop file lies in
/// "$XDG_CONFIG_HOME/autostart".
class AutostartLoginItem : public LoginItem {
public:
    /// `program` is what the desktop file runs; `folder` the autostart folder.
    explicit AutostartLoginItem(QString program = defaultProgram(), QString folder = defaultFolder());

    [[nodiscard]] static QString defaultProgram();
    [[nodiscard]] static QString defaultFolder();
    /// The desktop file's path.
    [[nodiscard]] QString path() const;
    /// What the desktop file holds.
    [[nodiscard]] QByteArray contents() const;

    [[nodiscard]] bool isEnabled() const override;
    void setEnabled(bool enabled) override;

private:
    QString m_program;
    QString m_folder;
};

} // namespace qb
