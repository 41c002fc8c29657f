#pragma once

#include <QString>

namespace qb {

/// Keeps what is typed into a password field (a `QLineEdit` whose echo mode is not Normal) from
/// assistive technology, as other toolkits do: a screen reader is told that characters came and
/// went, and where, but each one is a bullet. Qt 6.4's line edit puts the typed characters
/// themselves in the text-changed events it sends, whatever its echo mode, and the desktop's
/// bridge hands them to every listener. Installed on the application once, at launch, before
/// any window; it holds for every field, including those of windows made below the ui layer.
class PasswordFields {
public:
    /// What a listener is told in place of `text` (one bullet per character the field counts).
    [[nodiscard]] static QString masked(const QString& text);

    /// Puts the masking in place: the fields' accessible text and the events they send. Calling
    /// it again changes nothing.
    static void install();
};

} // namespace qb
