/*
 * Runs the text recognizer on pictures drawn on the spot. The static read takes encoded image
 * bytes and returns the text: an empty string means there were no words, while nullopt means the
 * image went unread and a log line says why. The last test uses a recognizer object instead, which
 * answers through callbacks and so needs a spinning event loop.
 */
#include "platform/linux/TesseractTextRecognizer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QThread>

using namespace qb;
using namespace qbtest;

namespace {

/// Black lines of text on white, as a PNG.
QByteArray rendered(const QStringList& lines, QSize size = {})
{
    // A default QSize is invalid, so the height then follows the text: two lines give 120 + 110 *
    // 2 = 340 pixels, with baselines at 130 and 240. No lines still give a blank page 120 pixels
    // high.
    QImage image(size.isValid() ? size : QSize(900, 120 + 110 * int(lines.size())), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels, unlike one in points, does not depend on the screen's resolution.
    font.setPixelSize(64);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(60, 130 + 110 * i, lines[i]);
    // Drawing is finished before the image is encoded.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(TesseractTextRecognizer, ReadsLinesJoinedByOneLineFeedAndNothingFromABlankOrBrokenImage)
{
    // No line feed follows the last line.
    EXPECT_EQ(TesseractTextRecognizer::read(rendered({"QUILL BARROW", "second line"})), "QUILL BARROW\nsecond line");

    CapturedLog log;
    EXPECT_EQ(TesseractTextRecognizer::read(rendered({})), "");
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join('\n').toStdString();

    EXPECT_EQ(TesseractTextRecognizer::read("not an image at all"), std::nullopt) << "unread is not \"no words\"";
    // The blank page logged nothing, so this one line belongs to the broken image.
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].startsWith("Quillbarrow: could not read the text in an image: ")) << log.lines[0].toStdString();
}

TEST(TesseractTextRecognizer, ALibraryThatCannotBeOpenedReadsNothingAndSaysWhy)
{
    const QByteArray png = rendered({"QUILL BARROW"});
    // A library that is not there, then one that is there but is not Tesseract; each read of
    // either says so again.
    const struct {
        QByteArray library;
        // Part of the dynamic loader's own message, which follows the recognizer's fixed wording.
        QString reason;
    } cases[] = {
        {"libtesseract-absent.so.99", "cannot open shared object file"},
        {"libz.so.1", "undefined symbol: TessBaseAPI"},
    };
    for (const auto& c : cases) {
        // A new log for each library, so the count of two below covers only its own attempts.
        CapturedLog log;
        for (int attempt = 0; attempt < 2; ++attempt)
            EXPECT_EQ(TesseractTextRecognizer::read(png, c.library), std::nullopt) << c.library.constData();
        ASSERT_EQ(log.lines.size(), 2) << log.lines.join('\n').toStdString();
        for (const QString& line : log.lines) {
            EXPECT_TRUE(line.startsWith("Quillbarrow: could not read the text in an image: the text-recognition library ("
                                        + QString::fromLatin1(c.library) + ") could not be loaded: "))
                << line.toStdString();
            EXPECT_TRUE(line.contains(c.reason)) << line.toStdString();
        }
    }
    // The library the program opens still reads afterwards.
    EXPECT_EQ(TesseractTextRecognizer::read(png), "QUILL BARROW");
}

TEST(TesseractTextRecognizer, ReadsAPictureLargerThanQtReadsByDefault)
{
    // 7000 × 7000 pixels take 187 MiB decoded, over Qt's default limit of 128 MB an image.
    const QByteArray png = rendered({"QUILL BARROW"}, QSize(7000, 7000));
    // Guards the test itself: if Qt read this size by default, the read below would pass without
    // showing that the recognizer gets past the limit.
    ASSERT_TRUE(QImage::fromData(png).isNull()) << "Qt's own limit no longer refuses this size; make it larger";
    EXPECT_EQ(TesseractTextRecognizer::read(png), "QUILL BARROW");
}

TEST(TesseractTextRecognizer, ReadsImagesOneAfterTheOtherAndAnswersOnTheMainThread)
{
    TesseractTextRecognizer recognizer;
    QStringList answers;
    bool onMainThread = true;
    // All three reads are requested before any answer is awaited, so the order of the answers
    // shows that they are worked off in turn.
    for (const QString& word : {QStringLiteral("FIRST"), QStringLiteral("SECOND"), QStringLiteral("THIRD")})
        recognizer.read(rendered({word}), [&](const TextRecognizer::Text& text) {
            // Once one answer arrives on another thread the flag stays false, whatever the later
            // ones do.
            onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
            // An unread image still adds an entry, so the wait for three ends and the comparison
            // shows which word failed.
            answers.append(text.value_or(QStringLiteral("(unread)")));
        });
    ASSERT_TRUE(spinUntil([&] { return answers.size() == 3; }, 30000));
    EXPECT_EQ(answers, (QStringList{"FIRST", "SECOND", "THIRD"}));
    EXPECT_TRUE(onMainThread);
}

} // namespace
