#pragma once

#include "platform/TextRecognizer.h"
#include "util/SerialQueue.h"

#include <QObject>

namespace qb {

/// Text recognition with Tesseract's LSTM engine for English, on the serial queue
/// "app.quillbarrow.ocr": the library is opened at the first image, not at launch, and the
/// engine is made and initialised once on that thread and serves every image after. Images are
/// read in 8-bit grey.
class TesseractTextRecognizer : public QObject, public TextRecognizer {
    Q_OBJECT
public:
    explicit TesseractTextRecognizer(QObject* parent = nullptr);
    ~TesseractTextRecognizer() override;

    void read(const QByteArray& bytes, std::function<void(const Text& text)> completion) override;
    /// The recognition itself, on the calling thread's engine.
    [[nodiscard]] static Text read(const QByteArray& bytes);
    /// The same with the Tesseract library of that file name, opened on first use; one that
    /// cannot be opened, or lacks a function, is logged and reads nothing.
    [[nodiscard]] static Text read(const QByteArray& bytes, const QByteArray& libraryName);

    /// The most pixels a picture may have to be read; the largest picture kept is far smaller
    /// in bytes, but a PNG of flat colour packs many pixels into few bytes.
    static constexpr qint64 maxPixels = qint64(10000) * 10000;

    /// Waits until every image handed over so far has been read. Not from the queue.
    void drain() { m_queue.drain(); }

private:
    SerialQueue m_queue{QStringLiteral("app.quillbarrow.ocr"), QThread::LowPriority};
};

} // namespace qb
