#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace qb {

/// Reads the words in an image off the main thread, one image after the other. Tests use
/// MemoryTextRecognizer.
class TextRecognizer {
public:
    virtual ~TextRecognizer() = default;

    /// What a read gives: the lines found joined by line feeds ("" when the picture holds none),
    /// or nothing when the picture could not be read at all (then logged).
    using Text = std::optional<QString>;

    /// Reads the text of the image bytes in the background and calls `completion` once, on the
    /// main thread. Called on the main thread.
    virtual void read(const QByteArray& bytes, std::function<void(const Text& text)> completion) = 0;
};

} // namespace qb
