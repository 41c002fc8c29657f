#include "engine/EngineError.h"
#include "engine/PipelineContext.h"
#include "util/Text.h"

// The pipeline language's most common confusions, put into words for the user.

namespace qb {

namespace {

QString curly(const QString& text) { return u'“' + text + u'”'; }

QString notAList(const QString& name)
{
    if (text::isAllNumbers(name))
        return u'@' + name + QStringLiteral(" is a clipboard position, not a list.");
    return QStringLiteral("No list named ") + curly(name) + u'.';
}

} // namespace

QString Pipeline::unknownReferenceMessage(const Reference& reference, const Context& context)
{
    if (const auto* r = reference.as<Reference::Index>()) {
        const QString token = u'$' + QString::number(r->position);
        const auto count = std::int64_t(context.history.size());
        if (r->position <= 0)
            return token + QStringLiteral(" is not a clipboard item — they start at $1.");
        if (r->position > count)
            return token + QStringLiteral(" is past the end of the history (") + QString::number(count)
                + (count == 1 ? QStringLiteral(" item).") : QStringLiteral(" items)."));
        return token + QStringLiteral(" is an image — filters read text. ocr reads the words in one.");
    }
    if (const auto* r = reference.as<Reference::Name>()) {
        if (text::isAllNumbers(r->name))
            return u'$' + r->name + QStringLiteral(" is a clipboard position, not a variable.");
        return QStringLiteral("No variable named ") + curly(r->name) + u'.';
    }
    if (const auto* r = reference.as<Reference::List>())
        return notAList(r->name);
    if (const auto* r = reference.as<Reference::ListItem>()) {
        const auto whole = text::isAllNumbers(r->name) ? std::nullopt : context.read(Reference::list(r->name));
        if (!whole)
            return notAList(r->name);
        return EngineError::noSuchIndex(r->index, whole->list ? whole->list->elements.size() : 0).errorDescription();
    }
    if (reference.as<Reference::Input>()) {
        if (!context.history.empty() && context.history.front().isImage())
            return QStringLiteral("The clipboard holds an image — filters read text. ocr reads the words in one.");
        return QStringLiteral("There is nothing to read: the clipboard history is empty.");
    }
    return {};
}

} // namespace qb
