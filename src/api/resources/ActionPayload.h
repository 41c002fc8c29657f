#pragma once

#include "models/Action.h"
#include "util/Json.h"

#include <QString>

namespace qb {

/// An action as the API hands it out, named by its keyword. Every parameter is written,
/// whatever the kind. Its own writer: the API's shape (no id, with `builtIn` and `summary`)
/// stays fixed when the actions file's format moves.
struct ActionPayload {
    QString name;
    QString description;
    QString folder;
    QString help;
    bool enabled = true;
    bool builtIn = false;
    ActionKind kind = ActionKind::substitute;
    /// One line saying what the action does.
    QString summary;
    QString pattern;
    QString replacement;
    bool replaceAll = true;
    QString script;
    QString pipeline;
    QString dateFormat;
    QString dateZone;
    QString dateOffset;
    QString arithmeticOperator;
    QString arithmeticOperand;
    QString concatText;
    QString listDelimiter;
    QString listSeparator;
    QString listPosition;
    bool allowsLivePreview = false;

    bool operator==(const ActionPayload&) const = default;
    [[nodiscard]] static ActionPayload of(const Action& action);
    [[nodiscard]] json::Value toJson() const;
};

} // namespace qb
