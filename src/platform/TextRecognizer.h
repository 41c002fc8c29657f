#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace qb {

/// Reads the words in an image off the main thread, one image after the other. Tests use
/// MemoryTextRecognizer.
class TextRecognizer {
public:
    virtual ~TextRecognizer() = default;

    /// Reads the text of the image bytes in the background and calls `completion` once, on the
    /// main thread, with the lines found joined by line feeds: "" when there are none or the
    /// bytes cannot be read (then logged). Called on the main thread.
    virtual void read(const QByteArray& bytes, std::function<void(const QString& text)> completion) = 0;
};

} // namespace qb
