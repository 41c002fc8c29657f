#pragma once

namespace qb {

/// Lets a chord recorder hear every key: while suspended, no global chord answers.
/// Implemented by the hot-key manager; main thread only.
class HotKeySuspension {
public:
    virtual ~HotKeySuspension() = default;

    /// Lets go of the global chords until `resume`.
    virtual void suspend() = 0;
    /// Takes the global chords again, as the settings now have them.
    virtual void resume() = 0;
};

} // namespace qb
