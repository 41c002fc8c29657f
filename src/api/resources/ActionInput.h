#pragma once

#include "models/Action.h"
#include "util/Json.h"

#include <QString>

#include <optional>

namespace qb {

/// The body of a request that makes an action. Every key is optional.
struct ActionInput {
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<QString> folder;
    std::optional<QString> help;
    std::optional<bool> enabled;
    std::optional<QString> kind;
    std::optional<QString> pattern;
    std::optional<QString> replacement;
    std::optional<bool> replaceAll;
    std::optional<QString> script;
    std::optional<QString> pipeline;
    std::optional<QString> dateFormat;
    std::optional<QString> dateZone;
    std::optional<QString> dateOffset;
    std::optional<QString> arithmeticOperator;
    std::optional<QString> arithmeticOperand;
    std::optional<QString> concatText;
    std::optional<QString> listDelimiter;
    std::optional<QString> listSeparator;
    std::optional<QString> listPosition;
    std::optional<bool> allowsLivePreview;

    bool operator==(const ActionInput&) const = default;

    /// The user action the input describes; throws APIFault 422 for one the app cannot hold
    /// or run.
    [[nodiscard]] Action action() const;

    /// Whether the pattern compiles as a regular expression once "$$" stands for "$" and each
    /// "${name}" for a variable's (escaped) value.
    [[nodiscard]] static bool compiles(const QString& pattern);

    /// Strict: a key of the wrong type throws JsonError; unknown keys are ignored.
    [[nodiscard]] static ActionInput fromJson(const json::Value& value);
};

} // namespace qb
