#pragma once

#include <QString>

namespace qb {

/// The rolling buffer of what the user has just typed, which abbreviations are matched against.
struct TypedText {
    /// The most recent typed characters, oldest first.
    QString text;
    /// The most user-perceived characters that `text` keeps.
    qsizetype limit = 64;

    friend bool operator==(const TypedText&, const TypedText&) = default;

    /// Appends the characters of one key press, dropping the oldest beyond `limit`. Input
    /// holding a control or format character (Return, Tab, a joiner) breaks the run: the
    /// buffer is emptied and the input dropped.
    void append(QStringView characters);
};

} // namespace qb
