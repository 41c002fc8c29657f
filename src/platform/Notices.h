#pragma once

#include <QString>

namespace qb {

/// Where the short notices on screen go. The shell gives the services its on-screen one; tests
/// give them one that records.
class Notices {
public:
    /// Colours the text only.
    enum class Tone { plain, warning, failure };

    virtual ~Notices() = default;

    /// Shows `text` for at least `duration` seconds (longer for a long text), in place of any
    /// notice showing. Callable from any thread; returns at once.
    virtual void show(const QString& text, Tone tone, double duration) = 0;
    /// Removes the notice at once. Callable from any thread.
    virtual void hide() = 0;
};

} // namespace qb
