#pragma once

#include "models/ActionKind.h"
#include "models/EntryKind.h"
#include "util/Json.h"

#include <QSet>
#include <QString>
#include <QUuid>

#include <vector>

namespace qb {

/// A named text transformation. One record serves every kind: it carries the parameters
/// of all kinds side by side and `kind` says which of them matter. Parameters are kept as
/// text, numbers and positions too; the engine parses them when the action runs.
struct Action {
    QUuid id = QUuid::createUuid();
    /// The keyword that pipelines, triggers and bindings name the action by.
    QString name = QStringLiteral("new-action");
    /// The title shown beside the keyword.
    QString description;
    /// The "/" folder path; empty is the top level.
    QString folder;
    /// Help in Markdown.
    QString help;
    /// A switched-off action is hidden from the overlay and the menu bar; triggers still run it.
    bool enabled = true;
    /// True only for shipped actions; never written to or read from JSON.
    bool isBuiltIn = false;
    ActionKind kind = ActionKind::substitute;
    QString pattern;
    QString replacement;
    bool replaceAll = true;
    QString script;
    ScriptOutput scriptOutput = ScriptOutput::text;
    bool discardsOutput = false;
    QString dateOffset;
    QString dateZone;
    QString arithmeticOperator = QStringLiteral("+");
    QString arithmeticOperand;
    QString concatText;
    QString listDelimiter;
    QString listSeparator = QStringLiteral(", ");
    QString listPosition = QStringLiteral("0");
    QString dateFormat = QStringLiteral("%Y-%m-%d %H:%M:%S");
    QString pipeline;
    /// The script may also run where scripts are held back, such as the live preview.
    bool allowsLivePreview = false;

    friend bool operator==(const Action&, const Action&) = default;

    /// The keyword form of typed text: lower-case ASCII letters, digits and "_", each run of
    /// anything else between them turned into one "-" (a trailing run leaves one "-").
    [[nodiscard]] static QString sanitizedKeyword(QStringView text);
    /// A complete keyword made from any text: sanitised, trailing "-" removed, "action" when empty.
    [[nodiscard]] static QString derivedKeyword(QStringView text);

    /// The first action in list order whose keyword equals `keyword` (case-sensitive), or null.
    [[nodiscard]] static const Action* named(const std::vector<Action>& actions, QStringView keyword);
    [[nodiscard]] static Action* named(std::vector<Action>& actions, QStringView keyword);

    /// The fields that may mention a secret variable, joined with line feeds.
    [[nodiscard]] QString secretBearingText() const;

    /// One line saying what the action does; never empty.
    [[nodiscard]] QString summary() const;
    /// Whether both actions have the same kind and equal values of the parameters that kind reads.
    [[nodiscard]] bool behavesTheSameAs(const Action& other) const;

    /// The shipped actions, built afresh with new identifiers on every call.
    [[nodiscard]] static std::vector<Action> standardLibrary();
    /// The shipped actions with exactly those whose keyword is in `disabled` switched off.
    [[nodiscard]] static std::vector<Action> standardLibrary(const QSet<QString>& disabled);
    /// Older shipped forms, by which stored copies of them are recognised.
    [[nodiscard]] static const std::vector<Action>& superseded();

    /// Reads leniently, also the older form in which "name" held the title. Throws JsonError
    /// only when the value is not an object.
    [[nodiscard]] static Action fromJson(const json::Value& value);
    [[nodiscard]] json::Value toJson() const;
};

} // namespace qb
