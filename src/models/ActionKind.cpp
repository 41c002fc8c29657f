/*
 * Supplies the wording that stands for each kind of action on screen. Action::summary also falls
 * back on it when the parameter it would show is empty, so a changed phrase appears there too.
 * Stored files use the names in EnumCases instead, which leaves these phrases free to be reworded
 * without touching saved data.
 */
#include "models/ActionKind.h"

namespace qb {

QString label(ActionKind kind)
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when a kind is added.
    switch (kind) {
    case ActionKind::substitute: return QStringLiteral("Substitute regex");
    case ActionKind::script: return QStringLiteral("Run script");
    case ActionKind::pipeline: return QStringLiteral("Run a pipeline");
    case ActionKind::undo: return QStringLiteral("Go back to an earlier value");
    case ActionKind::ocr: return QStringLiteral("Read the text in an image");
    case ActionKind::strftime: return QStringLiteral("Reformat a date");
    case ActionKind::now: return QStringLiteral("The time now");
    case ActionKind::addTimeZone: return QStringLiteral("Say which zone a date is in");
    case ActionKind::toTimeZone: return QStringLiteral("Move a date to another zone");
    case ActionKind::dateAdd: return QStringLiteral("Move a date forwards or back");
    case ActionKind::arithmetic: return QStringLiteral("Do arithmetic");
    case ActionKind::concat: return QStringLiteral("Join text on the end");
    case ActionKind::split: return QStringLiteral("Split into a list");
    case ActionKind::join: return QStringLiteral("Join a list into one string");
    case ActionKind::listItem: return QStringLiteral("Take one item of a list");
    case ActionKind::listContinue: return QStringLiteral("Carry on down a list");
    case ActionKind::listReverse: return QStringLiteral("Reverse a list");
    case ActionKind::listFrom: return QStringLiteral("Take a list from an item onward");
    case ActionKind::listMap: return QStringLiteral("Run a filter over every item");
    case ActionKind::eval: return QStringLiteral("Expand the references in the text");
    case ActionKind::forget: return QStringLiteral("Keep it out of the history");
    case ActionKind::plainText: return QStringLiteral("Paste without formatting");
    case ActionKind::html: return QStringLiteral("Paste as HTML");
    case ActionKind::markdownHTML: return QStringLiteral("Convert Markdown to HTML");
    case ActionKind::markdownRichText: return QStringLiteral("Convert Markdown to formatted text");
    }
    // Reached only by a value that matches no enumerator, such as one cast from an integer; the
    // caller then gets a null string. Action::summary relies on a non-empty label for each real
    // kind.
    return {};
}

} // namespace qb
