#pragma once

#include "platform/TextRecognizer.h"
#include "util/SerialQueue.h"

#include <QObject>

namespace qb {

/// Text recognition with Tesseract's LSTM engine for English, on the serial queue
/// "app.quillbarrow.ocr": the engine is made and initialised once on that thread and serves
/// every image after. Images are read in 8-bit grey.
class TesseractTextRecognizer : public QObject, public TextRecognizer {
    Q_OBJECT
public:
    explicit TesseractTextRecognizer(QObject* parent = nullptr);
    ~TesseractTextRecognizer() override;

    void read(const QByteArray& bytes, std::function<void(const QString& text)> completion) override;
    /// The recognition itself, on the calling thread's engine.
    [[nodiscard]] static QString read(const QByteArray& bytes);

    /// Waits until every image handed over so far has been read. Not from the queue.
    void drain() { m_queue.drain(); }

private:
    SerialQueue m_queue{QStringLiteral("app.quillbarrow.ocr"), QThread::LowPriority};
};

} // namespace qb
