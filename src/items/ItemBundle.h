#pragma once

#include "models/Abbreviation.h"
#include "models/Action.h"
#include "models/Trigger.h"
#include "util/Json.h"
#include "util/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <vector>

namespace qb {

/// The four kinds of item an items file carries, always in this order.
enum class ItemCategory { actions, triggers, variables, abbreviations };

namespace json {
template <> struct EnumCases<ItemCategory> {
    static constexpr std::array<std::pair<ItemCategory, std::string_view>, 4> cases{{
        {ItemCategory::actions, "actions"},
        {ItemCategory::triggers, "triggers"},
        {ItemCategory::variables, "variables"},
        {ItemCategory::abbreviations, "abbreviations"},
    }};
};
} // namespace json

namespace itemCategory {
/// Every category, in order.
inline constexpr std::array<ItemCategory, 4> all{ItemCategory::actions, ItemCategory::triggers,
                                                  ItemCategory::variables, ItemCategory::abbreviations};
/// "Actions", "Triggers", "Variables" or "Abbreviations".
[[nodiscard]] QString title(ItemCategory category);
/// "1 action", "0 triggers", "3 variables": the count, then the title in lower case, singular
/// only for exactly one.
[[nodiscard]] QString counted(ItemCategory category, qsizetype count);
} // namespace itemCategory

/// Names one item of an items file or of the state: an action by its keyword, a trigger by its
/// id, a variable by its name, an abbreviation by its typed text. Texts compare under canonical
/// equivalence, like every other name in the program.
struct ItemRef {
    ItemCategory category = ItemCategory::actions;
    /// The keyword, name or typed text; empty for a trigger.
    QString text;
    /// The trigger's id; null for the others.
    QUuid id;

    [[nodiscard]] static ItemRef action(const QString& keyword) { return {ItemCategory::actions, keyword, {}}; }
    [[nodiscard]] static ItemRef trigger(const QUuid& id) { return {ItemCategory::triggers, {}, id}; }
    [[nodiscard]] static ItemRef variable(const QString& name) { return {ItemCategory::variables, name, {}}; }
    [[nodiscard]] static ItemRef abbreviation(const QString& typed) { return {ItemCategory::abbreviations, typed, {}}; }

    /// A stable text naming the ref, unique within its category.
    [[nodiscard]] QString key() const;

    friend bool operator==(const ItemRef& a, const ItemRef& b);
};
size_t qHash(const ItemRef& ref, size_t seed = 0);

using ItemRefs = QSet<ItemRef>;

/// A set of action keywords, compared under canonical equivalence.
class KeywordSet {
public:
    KeywordSet() = default;
    void insert(const QString& keyword);
    [[nodiscard]] bool contains(const QString& keyword) const;

private:
    QSet<QString> m_keys;
};

/// The user's own actions, triggers, variables and abbreviations as one file carries them.
struct ItemBundle {
    static inline const QString formatTag = QStringLiteral("quillbarrow.items");
    static constexpr std::int64_t currentVersion = 1;

    /// A variable as it travels: only what it holds now.
    struct Variable {
        QString name;
        QString value;
        /// Present when the variable holds a list.
        std::optional<QStringList> list = std::nullopt;

        bool operator==(const Variable&) const = default;
    };

    /// A trigger of the file whose actions are neither in the file nor shipped.
    struct Missing {
        QString trigger;
        /// In the trigger's order; repeats stay.
        QStringList keywords;

        bool operator==(const Missing&) const = default;
    };

    /// Why a file was refused.
    struct Fault {
        enum class Kind { tooNew, unreadable, missingActions, notABundle, empty };
        Kind kind = Kind::notABundle;
        /// The file's version, for `tooNew`.
        std::int64_t version = 0;
        /// The reader's description, for `unreadable`.
        QString description;
        /// For `missingActions`, in file order.
        std::vector<Missing> missing;

        [[nodiscard]] static Fault tooNew(std::int64_t version) { return {Kind::tooNew, version, {}, {}}; }
        [[nodiscard]] static Fault unreadable(const QString& description) { return {Kind::unreadable, 0, description, {}}; }
        [[nodiscard]] static Fault missingActions(std::vector<Missing> missing)
        {
            return {Kind::missingActions, 0, {}, std::move(missing)};
        }
        [[nodiscard]] static Fault notABundle() { return {Kind::notABundle, 0, {}, {}}; }
        [[nodiscard]] static Fault empty() { return {Kind::empty, 0, {}, {}}; }

        /// The sentence the user reads.
        [[nodiscard]] QString errorDescription() const;
        bool operator==(const Fault&) const = default;
    };

    QString format = formatTag;
    std::int64_t version = currentVersion;
    QDateTime exported = QDateTime::currentDateTimeUtc();
    std::vector<Action> actions;
    std::vector<Trigger> triggers;
    std::vector<Variable> variables;
    std::vector<Abbreviation> abbreviations;

    bool operator==(const ItemBundle&) const = default;

    /// The file's bytes: pretty JSON, keys sorted in every object, "/" unescaped.
    [[nodiscard]] QByteArray data() const;
    /// Reads a file strictly; a refused file gives the first fault found.
    [[nodiscard]] static Result<ItemBundle, Fault> read(const QByteArray& bytes);
    /// The triggers whose actions the bundle does not carry and that do not ship.
    [[nodiscard]] std::optional<Fault> check() const;

    /// The trigger's action keywords, in its order, that are not empty, not provided and not shipped.
    [[nodiscard]] static QStringList unmetKeywords(const Trigger& trigger, const KeywordSet& provided);
    /// The keywords of the shipped actions, made once.
    [[nodiscard]] static const KeywordSet& shippedKeywords();

    [[nodiscard]] json::Value toJson() const;
};

} // namespace qb
