/*
 * Copies an Action into a flat record with of(), then writes that record as JSON with toJson().
 * The summary is worked out when of() runs and does not follow later changes to the record. A new
 * field has to be added to the struct, to the list in of() and to the writer.
 */
#include "api/resources/ActionPayload.h"

namespace qb {

ActionPayload ActionPayload::of(const Action& a)
{
    // The values are matched by position, so their order must be that of the struct's declaration.
    // Neighbours of the same type, such as pattern and replacement, would compile if swapped and
    // come out under each other's key.
    return {a.name,          a.description,       a.folder,       a.help,         a.enabled,
            a.isBuiltIn,     a.kind,              a.summary(),    a.pattern,      a.replacement,
            a.replaceAll,    a.script,            a.pipeline,     a.dateFormat,   a.dateZone,
            a.dateOffset,    a.arithmeticOperator, a.arithmeticOperand, a.concatText, a.listDelimiter,
            a.listSeparator, a.listPosition,      a.allowsLivePreview};
}

json::Value ActionPayload::toJson() const
{
    json::Object object;
    json::put(object, "name", name);
    json::put(object, "description", description);
    json::put(object, "folder", folder);
    json::put(object, "help", help);
    json::put(object, "enabled", enabled);
    json::put(object, "builtIn", builtIn);
    json::put(object, "kind", kind);
    json::put(object, "summary", summary);
    json::put(object, "pattern", pattern);
    json::put(object, "replacement", replacement);
    json::put(object, "replaceAll", replaceAll);
    json::put(object, "script", script);
    json::put(object, "pipeline", pipeline);
    json::put(object, "dateFormat", dateFormat);
    json::put(object, "dateZone", dateZone);
    json::put(object, "dateOffset", dateOffset);
    json::put(object, "arithmeticOperator", arithmeticOperator);
    json::put(object, "arithmeticOperand", arithmeticOperand);
    json::put(object, "concatText", concatText);
    json::put(object, "listDelimiter", listDelimiter);
    json::put(object, "listSeparator", listSeparator);
    json::put(object, "listPosition", listPosition);
    json::put(object, "allowsLivePreview", allowsLivePreview);
    return object;
}

} // namespace qb
