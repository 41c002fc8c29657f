#include "platform/linux/TesseractTextRecognizer.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <QDebug>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPointer>

#include <algorithm>
#include <memory>

#include <omp.h>

namespace qb {

namespace {

void complain(const QString& why)
{
    qWarning().noquote() << QStringLiteral("Quillbarrow: could not read the text in an image: %1").arg(why);
}

/// The engine of this thread, made and initialised on first use; null when it cannot start.
tesseract::TessBaseAPI* engine()
{
    struct Engine {
        std::unique_ptr<tesseract::TessBaseAPI> api = std::make_unique<tesseract::TessBaseAPI>();
        bool ready = false;
        Engine()
        {
            // Tesseract's parallel loops spin on every core while they wait; on a busy machine
            // that makes a read many times slower than one thread doing it all. No parallel
            // region is active with this, and nothing else in the program uses OpenMP.
            omp_set_max_active_levels(0);
            ready = api->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) == 0;
            if (ready) {
                // Its own notes ("Estimating resolution as …") are no one's business.
                api->SetVariable("debug_file", "/dev/null");
            }
        }
        ~Engine() { api->End(); }
    };
    thread_local Engine threadEngine;
    return threadEngine.ready ? threadEngine.api.get() : nullptr;
}

/// The picture in 8-bit grey, read whatever its size up to `maxPixels`: Qt's own limit on what
/// one image may take (128 MB) refuses pictures far smaller than the largest one kept, such as
/// an 8000 × 8000 screenshot. Null, logged, when it cannot be read.
QImage greyImage(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > TesseractTextRecognizer::maxPixels) {
        complain(QStringLiteral("the picture is too large to read (%1 × %2)").arg(size.width()).arg(size.height()));
        return {};
    }
    // Room for the picture decoded at four bytes a pixel, the most any format needs here.
    reader.setAllocationLimit(int(std::max<qint64>(reader.allocationLimit(),
                                                   TesseractTextRecognizer::maxPixels * 4 / (1024 * 1024) + 1)));
    QImage image = reader.read();
    if (image.isNull()) {
        complain(QStringLiteral("the bytes are not an image Quillbarrow can open (%1)").arg(reader.errorString()));
        return {};
    }
    if (image.format() == QImage::Format_Grayscale8)
        return image;
    // Converted in place where the format allows, so a large picture is not held twice.
    image.convertTo(QImage::Format_Grayscale8);
    return image;
}

} // namespace

TesseractTextRecognizer::TesseractTextRecognizer(QObject* parent)
    : QObject(parent)
{
}

TesseractTextRecognizer::~TesseractTextRecognizer()
{
    m_queue.drain();
}

void TesseractTextRecognizer::read(const QByteArray& bytes, std::function<void(const Text& text)> completion)
{
    QPointer<TesseractTextRecognizer> self(this);
    m_queue.post([self, bytes, completion = std::move(completion)] {
        Text text = read(bytes);
        QMetaObject::invokeMethod(
            self.data(), [completion, text = std::move(text)] { completion(text); }, Qt::QueuedConnection);
    });
}

TesseractTextRecognizer::Text TesseractTextRecognizer::read(const QByteArray& bytes)
{
    const QImage grey = greyImage(bytes);
    if (grey.isNull())
        return std::nullopt;
    tesseract::TessBaseAPI* api = engine();
    if (!api) {
        complain(QStringLiteral("the English recognition data for Tesseract is not installed"));
        return std::nullopt;
    }
    api->SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    // Rendered images carry no resolution; screen text reads best taken as 300 dpi or so.
    api->SetSourceResolution(300);
    if (api->Recognize(nullptr) != 0) {
        api->Clear();
        complain(QStringLiteral("the recognition failed"));
        return std::nullopt;
    }
    QStringList lines;
    std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
    if (it) {
        do {
            std::unique_ptr<char[]> line(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!line)
                continue;
            QString text = QString::fromUtf8(line.get());
            // Each line comes with its own terminator; the lines are joined by one line feed.
            if (text.endsWith(QLatin1Char('\n')))
                text.chop(1);
            lines.append(text);
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    api->Clear();
    return lines.join(QLatin1Char('\n'));
}

} // namespace qb
