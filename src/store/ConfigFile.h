#pragma once

#include "models/Abbreviation.h"
#include "models/Action.h"
#include "models/CustomTheme.h"
#include "models/Entry.h"
#include "models/Settings.h"
#include "models/Trigger.h"
#include "util/Json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <span>
#include <utility>
#include <vector>

namespace qb {

/// "config.json": the document it holds, its writing, and its reading part by part so that a
/// damaged setting, action or theme costs only itself.
class ConfigFile {
public:
    /// What the file holds. Written whole; read only through `recover`.
    struct Config {
        Settings settings;
        /// The user's own actions; shipped ones are never written.
        std::vector<Action> actions;
        QStringList actionFolders;
        /// Keywords of the shipped actions the user switched off.
        QStringList disabledStandardActions;
        std::vector<Trigger> triggers;
        QStringList triggerFolders;
        std::vector<Abbreviation> abbreviations;
        std::vector<Entry> variables;
        std::vector<CustomTheme> themes;
        /// Its presence marks a file whose list positions count from 0.
        bool listPositionsAreZeroBased = true;

        friend bool operator==(const Config&, const Config&) = default;

        [[nodiscard]] json::Value toJson() const;
        /// Pretty-printed with the keys of every object sorted. Throws JsonError when a value
        /// cannot be written (a number that is not finite).
        [[nodiscard]] QByteArray encoded() const;
    };

    /// What a lenient read could make of the file: the user's actions that could be read (list
    /// positions repaired when due), the triggers read or else the samples, and what was lost.
    struct Recovered : Config {
        /// The parts that could not be read ("the settings", "2 of the actions"), in file order.
        QStringList damaged;
        /// Whether a variable may have been lost: only variables among the parts refer to image files.
        bool variablesDamaged = false;
        /// Whether the retention the user chose was there but could not be read: the settings
        /// then say it is not reviewed, so nothing expires until the user chooses again.
        bool retentionUnread = false;
    };

    /// Reads every top-level key on its own and every list element on its own. Never fails.
    [[nodiscard]] static Recovered recover(const QByteArray& bytes);

    /// Decodes each element on its own; answers the records read, in order, and how many failed.
    template <class T> [[nodiscard]] static std::pair<std::vector<T>, int> decodeEach(const json::Array& elements)
    {
        return decodeEach<T>(std::span<const json::Value>(elements.data(), elements.size()));
    }
    template <class T> [[nodiscard]] static std::pair<std::vector<T>, int> decodeEach(std::span<const json::Value> elements)
    {
        std::pair<std::vector<T>, int> out{{}, 0};
        out.first.reserve(elements.size());
        for (const json::Value& element : elements) {
            try {
                out.first.push_back(T::fromJson(element));
            } catch (const std::exception&) {
                ++out.second;
            }
        }
        return out;
    }

    /// Moves the list positions of listItem and listFrom actions from counting from 1 to counting
    /// from 0. Only whole numbers of at least 1 change; zero and counts from the end stay.
    [[nodiscard]] static std::vector<Action> migrateListPositions(std::vector<Action> actions);

    /// The user's actions, without those that only repeat a shipped action (or an older shipped
    /// form) under its keyword, followed by every shipped action, the named ones switched off.
    [[nodiscard]] static std::vector<Action> compose(const std::vector<Action>& userActions,
                                                     const QStringList& disabledStandardActions);
    /// The actions the file stores: those that are not shipped, in order.
    [[nodiscard]] static std::vector<Action> userActions(const std::vector<Action>& actions);
    /// The keywords of the shipped actions that are switched off, in order.
    [[nodiscard]] static QStringList disabledStandardActions(const std::vector<Action>& actions);

    /// "Could not read " and the damaged parts as a sentence, then "."; when the retention was
    /// lost, followed by `retentionWaitsNote`.
    [[nodiscard]] static QString damageSummary(const QStringList& damaged, bool retentionUnread = false);
    /// Said after the damage when the retention the user chose was lost with it.
    static inline const QString retentionWaitsNote = QStringLiteral(
        " Nothing will be removed from the history for its age until you choose how long to keep it in "
        "Preferences → General.");
    /// The damage phrase of a stored retention that cannot be read in settings that can.
    static inline const QString retentionDamage = QStringLiteral("the retention settings");
    /// Said after the damage when no copy of the file could be kept and so it is left untouched.
    static inline const QString heldBackNote = QStringLiteral(
        " No copy of config.json could be kept, so it was left as it is, and changes to the configuration made "
        "in this run will not be saved.");
    /// Said when "config.json" is there but its bytes cannot be read.
    static inline const QString unreadableSummary = QStringLiteral(
        "Could not open config.json. It was left as it is, and changes to the configuration made in this run will "
        "not be saved.");
    /// The damage phrase of a file that is not a JSON object at all.
    static inline const QString wholeFileDamage = QStringLiteral("config.json itself");
};

} // namespace qb
