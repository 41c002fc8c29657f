/*
 * Exercises a store that keeps image bytes as files named by digest and type, and makes thumbnails
 * from them. Each fixture test gets its own temporary folder, stores bytes, and then uses the
 * returned StoredImage to find the file or ask for a thumbnail. Failures are provoked with a
 * blocked folder and a file size limit, and read back through a Qt message handler that fills the
 * shared list of logged lines. The sweep tests check which folder entries survive garbage
 * collection.
 */
#include "clipboard/content/ImageStore.h"

#include "support/FullDisk.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace qb;

namespace {

QByteArray encoded(int width, int height, const char* format = "PNG")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Hidden and system entries are listed too, so that dotfiles, leftover temporary files and broken
// links count as content when a test expects an empty folder.
QStringList folderEntries(const QString& path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Qt takes a plain function pointer as its message handler, which can hold no state, so the
// messages land in this global. Tests clear it before they install capture.
QStringList logged;

void capture(QtMsgType, const QMessageLogContext&, const QString& message) { logged.append(message); }

class ImageStoreTest : public ::testing::Test {
protected:
    // Declaration order matters here: folder is built from root, and store from folder. The folder
    // itself does not exist until something creates it.
    QTemporaryDir root;
    QString folder = root.filePath("data/images");
    ImageStore store{folder};
};

} // namespace

TEST_F(ImageStoreTest, NamesFilesByDigestAndTypeAndKeepsTheExactBytes)
{
    // The digest is written out rather than computed, so a change of hash or of letter case fails
    // here. Such a change would give the same bytes a new name.
    const QString abcDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    struct Case { QString type; QString extension; };
    const Case cases[] = {
        {"public.png", "png"}, {"public.jpeg", "jpg"}, {"com.compuserve.gif", "gif"},
        {"public.tiff", "tiff"}, {"public.heic", "dat"}, {"", "dat"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageStore::fileName("abc", c.type), abcDigest + "." + c.extension) << c.type.toStdString();

    const auto stored = store.store("abc", "public.png");
    ASSERT_TRUE(stored);
    // The bytes need not be a picture: abc is stored with its 3 bytes counted and a pixel size of
    // 0 by 0.
    EXPECT_EQ(*stored, (StoredImage{"public.png", abcDigest + ".png", 3, 0, 0}));
    EXPECT_EQ(qbtest::readFile(store.path(*stored)), "abc");
    EXPECT_EQ(store.path(*stored), folder + "/" + abcDigest + ".png");
}

TEST_F(ImageStoreTest, ReadsPixelSizesFromTheBytes)
{
    const QByteArray png = encoded(30, 20);
    const auto stored = store.store(png, "public.png");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->pixelWidth, 30);
    EXPECT_EQ(stored->pixelHeight, 20);
    EXPECT_EQ(stored->byteCount, png.size());
    EXPECT_FALSE(stored->text);
    const auto jpeg = store.store(encoded(7, 9, "JPEG"), "public.jpeg");
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(QSize(jpeg->pixelWidth, jpeg->pixelHeight), QSize(7, 9));
}

TEST_F(ImageStoreTest, RefusesEmptyAndOversizedImages)
{
    EXPECT_FALSE(store.store(QByteArray(), "public.png"));
    // The limit is inclusive: one byte more is refused, while exactly maxBytes is stored below.
    EXPECT_FALSE(store.store(QByteArray(ImageStore::maxBytes + 1, 'x'), "public.png"));
    // This has to come before the first accepted image, which creates the folder.
    EXPECT_FALSE(QFileInfo::exists(folder)) << "a refused image creates nothing";
    const auto largest = store.store(QByteArray(ImageStore::maxBytes, 'x'), "public.png");
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->byteCount, ImageStore::maxBytes);
    EXPECT_EQ(QFileInfo(store.path(*largest)).size(), ImageStore::maxBytes);
}

TEST_F(ImageStoreTest, StoresTheSameBytesOncePerType)
{
    const QByteArray png = encoded(4, 4);
    const auto first = store.store(png, "public.png");
    const auto again = store.store(png, "public.png");
    ASSERT_TRUE(first && again);
    EXPECT_EQ(*first, *again);
    const auto tiff = store.store(png, "public.tiff");
    ASSERT_TRUE(tiff);
    // The part before the first dot is the digest. It is the same for both types, so only the
    // extension separates the two files, and three calls leave two entries.
    EXPECT_EQ(tiff->file.section('.', 0, 0), first->file.section('.', 0, 0));
    EXPECT_EQ(folderEntries(folder).size(), 2);
    EXPECT_TRUE(tiff->file.endsWith(".tiff"));
    EXPECT_TRUE(first->file.endsWith(".png"));
}

TEST_F(ImageStoreTest, NeverRewritesAnExistingFile)
{
    const QString name = ImageStore::fileName("bytes", "public.png");
    // Different content under the expected name shows whether the store writes again: it has to
    // report success and leave these bytes alone.
    ASSERT_TRUE(qbtest::writeFile(folder + "/" + name, "already there"));
    ASSERT_TRUE(store.store("bytes", "public.png"));
    EXPECT_EQ(qbtest::readFile(folder + "/" + name), "already there");
}

TEST_F(ImageStoreTest, AFailedWriteIsLoggedAndStoresNothing)
{
    // A file where the folder should be: the folder cannot be created, even for root.
    ASSERT_TRUE(qbtest::writeFile(root.filePath("blocked"), "x"));
    ImageStore blocked(root.filePath("blocked/images"));
    logged.clear();
    // The handler is swapped only around the call under test and put back before the assertions,
    // so that an early return cannot leave it installed.
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    const auto stored = blocked.store("abc", "public.png");
    qInstallMessageHandler(previous);
    EXPECT_FALSE(stored);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith("Quillbarrow: could not store an image: ")) << logged[0].toStdString();
    EXPECT_GT(logged[0].size(), QString("Quillbarrow: could not store an image: ").size());
}

TEST_F(ImageStoreTest, AFullDiskLeavesNoPartOfAnImageUnderItsName)
{
    // Small enough to sit in a write buffer until the commit; the name would then be taken for
    // good by a cut-off file, since a stored image is never rewritten.
    const QByteArray png = encoded(40, 30);
    // The image has to exceed the limit set below, or the write would succeed and prove nothing.
    ASSERT_GT(png.size(), 64);
    // With the folder already there, the failure has to come from writing the file and not from
    // creating the folder.
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        // The limit must end with this block, because the store after it needs the room.
        qbtest::FileSizeLimit disk(64);
        ASSERT_TRUE(disk.isSet());
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        const auto stored = store.store(png, "public.png");
        qInstallMessageHandler(previous);
        EXPECT_FALSE(stored);
        EXPECT_EQ(store.lastFailure(), QString::fromLocal8Bit(std::strerror(EFBIG)));
        EXPECT_EQ(logged, QStringList{"Quillbarrow: could not store an image: " + store.lastFailure()});
        // Temporary files would show up here as well, so a failed write has to clean up after
        // itself.
        EXPECT_TRUE(folderEntries(folder).isEmpty());
    }
    // Room again: the same copy is stored whole.
    const auto stored = store.store(png, "public.png");
    ASSERT_TRUE(stored);
    EXPECT_EQ(qbtest::readFile(store.path(*stored)), png);
}

TEST_F(ImageStoreTest, ThumbnailsFitWithoutEnlarging)
{
    const auto wide = store.store(encoded(4000, 1000), "public.png");
    ASSERT_TRUE(wide);
    struct Case { QSizeF fitting; QSize size; };
    // The smaller of the two ratios wins and is capped at 1. For 100 by 10 that is 10/1000, giving
    // 40 by 10. In a 1 by 1 box the height would be 0.25 and is raised to 1. A box 199.5 wide is
    // first cut to 199, and 199/4 = 49.75 becomes 49.
    const Case cases[] = {
        {{200, 200}, {200, 50}},
        {{8000, 8000}, {4000, 1000}},
        {{100, 10}, {40, 10}},
        {{1, 1}, {1, 1}},
        {{199.5, 500}, {199, 49}},
    };
    for (const Case& c : cases) {
        const auto thumbnail = store.thumbnail(*wide, c.fitting);
        ASSERT_TRUE(thumbnail) << c.fitting.width();
        EXPECT_EQ(thumbnail->size(), c.size) << c.fitting.width();
    }
    // A zero or NaN side gives no thumbnail.
    EXPECT_FALSE(store.thumbnail(*wide, {0, 10}));
    EXPECT_FALSE(store.thumbnail(*wide, {qQNaN(), 10}));
}

TEST_F(ImageStoreTest, ThumbnailsAreCachedPerWholeNumberSize)
{
    const auto stored = store.store(encoded(300, 300), "public.png");
    ASSERT_TRUE(stored);
    ASSERT_TRUE(store.thumbnail(*stored, {64.2, 64.9}));
    ASSERT_TRUE(QFile::remove(store.path(*stored)));
    const auto cached = store.thumbnail(*stored, {64.8, 64.1});
    ASSERT_TRUE(cached) << "the same whole-number size is served from the cache after the file is gone";
    EXPECT_EQ(cached->size(), QSize(64, 64));
    // A square picture would come out 64 by 64 in this box too, so the cache goes by the size
    // asked for and not by the resulting size.
    EXPECT_FALSE(store.thumbnail(*stored, {65, 64})) << "another size needs the file";
}

TEST_F(ImageStoreTest, NoThumbnailForAMissingOrUndecodableFile)
{
    const auto junk = store.store("not an image", "public.png");
    ASSERT_TRUE(junk);
    EXPECT_EQ(QSize(junk->pixelWidth, junk->pixelHeight), QSize(0, 0));
    EXPECT_FALSE(store.thumbnail(*junk, {10, 10}));
    EXPECT_FALSE(store.thumbnail(StoredImage{"public.png", "missing.png", 1, 1, 1}, {10, 10}));
}

TEST_F(ImageStoreTest, SweepDeletesEverythingNotKept)
{
    const auto kept = store.store("keep me", "public.png");
    const auto dropped = store.store("drop me", "public.png");
    ASSERT_TRUE(kept && dropped);
    // A hidden file and a subfolder with content are swept like images: whatever is not named in
    // the kept set goes.
    ASSERT_TRUE(qbtest::writeFile(folder + "/.hidden", "h"));
    ASSERT_TRUE(qbtest::writeFile(folder + "/sub/inner.png", "i"));
    // A kept name without a file is harmless.
    store.collectGarbage({kept->file, "not-there.png"});
    EXPECT_EQ(folderEntries(folder), QStringList{kept->file});
    store.collectGarbage({});
    EXPECT_TRUE(folderEntries(folder).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(folder));
}

TEST_F(ImageStoreTest, SweepLeavesLinkTargetsAlone)
{
    const QString outside = root.filePath("outside");
    ASSERT_TRUE(qbtest::writeFile(outside + "/precious.txt", "p"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The first argument is the target, the second the link. The sweep has to remove the link
    // itself and not descend into the folder behind it.
    ASSERT_TRUE(QFile::link(outside, folder + "/link"));
    store.collectGarbage({});
    EXPECT_TRUE(folderEntries(folder).isEmpty());
    EXPECT_EQ(qbtest::readFile(outside + "/precious.txt"), "p");
}

TEST_F(ImageStoreTest, SweepOfAMissingFolderDoesNothing)
{
    store.collectGarbage({});
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(ImageStoreDefault, LivesInTheDataFolder)
{
    EXPECT_TRUE(ImageStore::defaultDirectory().endsWith("/Quillbarrow/images"));
    EXPECT_TRUE(ImageStore::defaultDirectory().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
    EXPECT_EQ(ImageStore::shared().directory(), ImageStore::defaultDirectory());
}
