#include "platform/linux/TesseractTextRecognizer.h"

// Only the declarations: the library itself is opened at the first read (see `library`).
#include <tesseract/capi.h>

#include <QDebug>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPointer>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include <dlfcn.h>

#ifndef QB_TESSERACT_LIBRARY
#error "QB_TESSERACT_LIBRARY names the text-recognition library to open (set by the build)"
#endif

namespace qb {

namespace {

void complain(const QString& why)
{
    qWarning().noquote() << QStringLiteral("Quillbarrow: could not read the text in an image: %1").arg(why);
}

// Every function of Tesseract's C interface a read uses, each resolved under its own name.
#define QB_TESSERACT_FUNCTIONS(F)                                                                  \
    F(TessBaseAPICreate)                                                                           \
    F(TessBaseAPIDelete)                                                                           \
    F(TessBaseAPIInit2)                                                                            \
    F(TessBaseAPISetVariable)                                                                      \
    F(TessBaseAPISetImage)                                                                         \
    F(TessBaseAPISetSourceResolution)                                                              \
    F(TessBaseAPIRecognize)                                                                        \
    F(TessBaseAPIGetIterator)                                                                      \
    F(TessBaseAPIClear)                                                                            \
    F(TessBaseAPIEnd)                                                                              \
    F(TessResultIteratorGetUTF8Text)                                                               \
    F(TessResultIteratorNext)                                                                      \
    F(TessResultIteratorDelete)                                                                    \
    F(TessDeleteText)

/// Tesseract opened at run time: it brings some 27 libraries of its own (Leptonica and its
/// image formats, a network stack), and loading them at launch cost every start while only a
/// copied image needs them. Opened once per name and never closed; `failure` says why
/// it is unusable, empty when every function was found.
struct Library {
#define QB_TESSERACT_POINTER(name) decltype(&::name) name = nullptr;
    QB_TESSERACT_FUNCTIONS(QB_TESSERACT_POINTER)
#undef QB_TESSERACT_POINTER
    /// From the OpenMP runtime Tesseract is built with; null when it is built without one.
    void (*omp_set_max_active_levels)(int) = nullptr;
    QString failure;
};

template<typename Function>
bool resolve(void* handle, const char* name, Function*& function)
{
    function = reinterpret_cast<Function*>(dlsym(handle, name));
    return function != nullptr;
}

/// The library of that file name, opened on the first call from any thread.
const Library& library(const QByteArray& fileName)
{
    static std::mutex mutex;
    // Never destroyed, as the libraries stay loaded: an engine of a thread that ends after the
    // program's statics still calls through it.
    static auto& opened = *new std::map<QByteArray, Library>;
    const std::lock_guard lock(mutex);
    if (const auto found = opened.find(fileName); found != opened.end())
        return found->second;

    Library* result = &opened[fileName];
    const auto failed = [&] {
        const char* why = dlerror();
        result->failure = QStringLiteral("the text-recognition library (%1) could not be loaded: %2")
                              .arg(QString::fromLocal8Bit(fileName),
                                   why ? QString::fromLocal8Bit(why) : QStringLiteral("a function is missing"));
    };
    dlerror();
    // Local, so that nothing it brings along stands in for a symbol the program resolves itself.
    if (void* handle = dlopen(fileName.constData(), RTLD_NOW | RTLD_LOCAL)) {
        bool complete = true;
#define QB_TESSERACT_RESOLVE(name) complete = complete && resolve(handle, #name, result->name);
        QB_TESSERACT_FUNCTIONS(QB_TESSERACT_RESOLVE)
#undef QB_TESSERACT_RESOLVE
        if (complete)
            resolve(handle, "omp_set_max_active_levels", result->omp_set_max_active_levels);
        else
            failed(); // left loaded: unloading a C++ library whose statics have run is the riskier way
    } else {
        failed();
    }
    return *result;
}

/// The engine of this thread over that library, made and initialised on first use; null when
/// it cannot start.
TessBaseAPI* engine(const Library& library)
{
    struct Engine {
        const Library& tess;
        TessBaseAPI* api = tess.TessBaseAPICreate();
        bool ready = false;
        explicit Engine(const Library& library)
            : tess(library)
        {
            // Tesseract's parallel loops spin on every core while they wait; on a busy machine
            // that makes a read many times slower than one thread doing it all. No parallel
            // region is active with this, and nothing else in the program uses OpenMP.
            if (tess.omp_set_max_active_levels)
                tess.omp_set_max_active_levels(0);
            ready = api && tess.TessBaseAPIInit2(api, nullptr, "eng", tesseract::OEM_LSTM_ONLY) == 0;
            if (ready) {
                // Its own notes ("Estimating resolution as …") are no one's business.
                tess.TessBaseAPISetVariable(api, "debug_file", "/dev/null");
            }
        }
        ~Engine()
        {
            if (!api)
                return;
            tess.TessBaseAPIEnd(api);
            tess.TessBaseAPIDelete(api);
        }
        Engine(const Engine&) = delete;
        Engine& operator=(const Engine&) = delete;
    };
    thread_local std::map<const Library*, std::unique_ptr<Engine>> threadEngines;
    std::unique_ptr<Engine>& threadEngine = threadEngines[&library];
    if (!threadEngine)
        threadEngine = std::make_unique<Engine>(library);
    return threadEngine->ready ? threadEngine->api : nullptr;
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
    return read(bytes, QByteArrayLiteral(QB_TESSERACT_LIBRARY));
}

TesseractTextRecognizer::Text TesseractTextRecognizer::read(const QByteArray& bytes, const QByteArray& libraryName)
{
    const QImage grey = greyImage(bytes);
    if (grey.isNull())
        return std::nullopt;
    const Library& tess = library(libraryName);
    if (!tess.failure.isEmpty()) {
        complain(tess.failure);
        return std::nullopt;
    }
    TessBaseAPI* api = engine(tess);
    if (!api) {
        complain(QStringLiteral("the English recognition data for Tesseract is not installed"));
        return std::nullopt;
    }
    tess.TessBaseAPISetImage(api, grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    // Rendered images carry no resolution; screen text reads best taken as 300 dpi or so.
    tess.TessBaseAPISetSourceResolution(api, 300);
    if (tess.TessBaseAPIRecognize(api, nullptr) != 0) {
        tess.TessBaseAPIClear(api);
        complain(QStringLiteral("the recognition failed"));
        return std::nullopt;
    }
    QStringList lines;
    if (TessResultIterator* it = tess.TessBaseAPIGetIterator(api)) {
        do {
            char* line = tess.TessResultIteratorGetUTF8Text(it, tesseract::RIL_TEXTLINE);
            if (!line)
                continue;
            QString text = QString::fromUtf8(line);
            tess.TessDeleteText(line);
            // Each line comes with its own terminator; the lines are joined by one line feed.
            if (text.endsWith(QLatin1Char('\n')))
                text.chop(1);
            lines.append(text);
        } while (tess.TessResultIteratorNext(it, tesseract::RIL_TEXTLINE));
        tess.TessResultIteratorDelete(it);
    }
    tess.TessBaseAPIClear(api);
    return lines.join(QLatin1Char('\n'));
}

} // namespace qb
