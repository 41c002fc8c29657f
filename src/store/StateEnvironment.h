#pragma once

#include "models/ListProgressSource.h"
#include "util/AppIdentity.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QUrl>

#include <functional>
#include <optional>

namespace qb {

class ImageStore;
class SecretStore;

/// What reading the configuration file found damaged.
struct LoadWarning {
    /// The sentence shown to the user.
    QString summary;
    /// The copy of the damaged file, when one was made.
    std::optional<QUrl> backupURL;

    bool operator==(const LoadWarning&) const = default;
};

/// Where the state keeps its files and what it takes the time and calendar from.
struct StateEnvironment {
    QString dataFolder = identity::dataFolder();
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
    /// Milliseconds on a steady clock, which the history's save is timed by; when empty, the
    /// state keeps its own.
    std::function<qint64()> steadyClock = {};
    /// Months of retention are counted in this zone's calendar.
    QTimeZone timeZone = QTimeZone::systemTimeZone();
    /// The image files; when null the state keeps its own store on "images" in the data folder.
    ImageStore* images = nullptr;
    /// The vault of secret variables; when null, the shared one.
    SecretStore* secrets = nullptr;
    /// How far a list being dealt out has got; when null, no list ever is.
    const ListProgressSource* listProgress = nullptr;
};

} // namespace qb
