#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

namespace qb {

/// The system clipboard. Types are the system's own identifiers ("public.utf8-plain-text",
/// "public.html", "public.rtf", …); each implementation maps them to its own formats.
/// Main thread only.
class Pasteboard {
public:
    /// The type of plain text.
    static inline const QString plainTextType = QStringLiteral("public.utf8-plain-text");

    virtual ~Pasteboard() = default;

    /// Clears the clipboard and puts the text on it as plain text, with the rich shapes (type
    /// identifier → bytes) offered beside it.
    virtual void writeText(const QString& text, const std::map<QString, QByteArray>& shapes = {}) = 0;
    /// The plain text on the clipboard, or nothing when it holds none.
    [[nodiscard]] virtual std::optional<QString> text() const = 0;
    /// Grows by at least one with every change of the clipboard's contents, ours included.
    [[nodiscard]] virtual qint64 changeCount() const = 0;
};

} // namespace qb
