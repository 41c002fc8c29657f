/*
 * Defines the kinds an action can have and ties each one to the text that stands for it in JSON.
 * The enum steers the switches in label, Action::summary and Action::behavesTheSameAs, so a new
 * kind needs a case in each of them as well as an entry in the table below.
 */
#pragma once

#include "util/Json.h"

#include <QString>

namespace qb {

/// What an action does; the raw value is the case name.
enum class ActionKind {
    substitute,
    script,
    pipeline,
    undo,
    ocr,
    strftime,
    now,
    addTimeZone,
    toTimeZone,
    dateAdd,
    arithmetic,
    concat,
    split,
    join,
    listItem,
    listContinue,
    listReverse,
    listFrom,
    listMap,
    eval,
    forget,
    plainText,
    html,
    markdownHTML,
    markdownRichText,
};

/// The name of the kind in pickers and the action editor.
[[nodiscard]] QString label(ActionKind kind);

namespace json {
// Must be declared ahead of any code that uses EnumCases<ActionKind>, since a specialisation may
// not follow the first use that would instantiate the template.
template <> struct EnumCases<ActionKind> {
    // Keep the 25 in step with the entries. Too small a number does not compile, but too large a
    // one does, and fills the tail with pairs of substitute and an empty name.
    static constexpr std::array<std::pair<ActionKind, std::string_view>, 25> cases{{
        {ActionKind::substitute, "substitute"},
        {ActionKind::script, "script"},
        {ActionKind::pipeline, "pipeline"},
        {ActionKind::undo, "undo"},
        {ActionKind::ocr, "ocr"},
        {ActionKind::strftime, "strftime"},
        {ActionKind::now, "now"},
        {ActionKind::addTimeZone, "addTimeZone"},
        {ActionKind::toTimeZone, "toTimeZone"},
        {ActionKind::dateAdd, "dateAdd"},
        {ActionKind::arithmetic, "arithmetic"},
        {ActionKind::concat, "concat"},
        {ActionKind::split, "split"},
        {ActionKind::join, "join"},
        {ActionKind::listItem, "listItem"},
        {ActionKind::listContinue, "listContinue"},
        {ActionKind::listReverse, "listReverse"},
        {ActionKind::listFrom, "listFrom"},
        {ActionKind::listMap, "listMap"},
        {ActionKind::eval, "eval"},
        {ActionKind::forget, "forget"},
        {ActionKind::plainText, "plainText"},
        {ActionKind::html, "html"},
        {ActionKind::markdownHTML, "markdownHTML"},
        {ActionKind::markdownRichText, "markdownRichText"},
    }};
};
} // namespace json

} // namespace qb
