#include "clipboard/ClipboardMonitor.h"

#include "platform/Workspace.h"

#include <QFile>
#include <QPointer>

#include <cmath>
#include <utility>

namespace qb {

namespace {

const QString pngType = QStringLiteral("public.png");

} // namespace

ClipboardMonitor::ClipboardMonitor(Pasteboard& pasteboard, ImageStore& images, QObject* parent)
    : QObject(parent), m_pasteboard(pasteboard), m_images(images), m_lastChangeCount(pasteboard.changeCount())
{
}

void ClipboardMonitor::creditCopiesTo(const Workspace& workspace)
{
    sourceApp = [&workspace] { return workspace.sourceApp(); };
}

ClipboardMonitor::~ClipboardMonitor()
{
    if (m_listening)
        m_pasteboard.onChange = nullptr;
}

void ClipboardMonitor::start(double interval)
{
    delete m_timer;
    m_timer = nullptr;
    m_listening = m_pasteboard.announcesChanges();
    if (m_listening) {
        // Queued, so a burst of changes is read once, and a change our own write causes is read
        // after the write has recorded its count.
        m_pasteboard.onChange = [this] {
            if (std::exchange(m_readQueued, true))
                return;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_readQueued = false;
                    poll();
                },
                Qt::QueuedConnection);
        };
        return;
    }
    m_timer = new QTimer(this);
    const int ms = std::max(1, int(std::lround(interval * 1000)));
    m_timer->setInterval(ms);
    // The system may fire a tick late by a little so it can wake up for several timers at once.
    m_timer->setTimerType(Qt::CoarseTimer);
    connect(m_timer, &QTimer::timeout, this, &ClipboardMonitor::poll);
    m_timer->start();
}

std::optional<SourceApp> ClipboardMonitor::copiedIn() const
{
    // The window in front when the desktop hands a copy over is not where it was made.
    if (m_pasteboard.handedOverByDesktop() || !sourceApp)
        return std::nullopt;
    return sourceApp();
}

bool ClipboardMonitor::wouldKeep(const std::optional<SourceApp>& source) const
{
    if (isPaused && isPaused())
        return false;
    if (isSourceExcluded && isSourceExcluded(source))
        return false;
    return !m_pasteboard.types().contains(Pasteboard::concealedType);
}

std::optional<QString> ClipboardMonitor::keptText() const
{
    if (!wouldKeep(copiedIn()))
        return std::nullopt;
    return m_pasteboard.text();
}

void ClipboardMonitor::poll()
{
    const qint64 count = m_pasteboard.changeCount();
    if (count == m_lastChangeCount)
        return;
    // Consumed from here on, whatever follows: a change left alone below is never read again.
    m_lastChangeCount = count;
    const std::optional<SourceApp> source = copiedIn();
    if ((isPaused && isPaused()) || (isSourceExcluded && isSourceExcluded(source))) {
        // What the clipboard held before is gone from it, so nothing heard before is read.
        m_heardWhileReading.reset();
        return;
    }
    // One read at a time: the latest change heard meanwhile is read when this one ends.
    if (m_reading) {
        m_heardWhileReading = Heard{source, count};
        return;
    }
    read(source, count);
}

void ClipboardMonitor::read(const std::optional<SourceApp>& source, qint64 count)
{
    Pasteboard::Wanted wanted;
    for (const QString& type : Formatting::types)
        wanted.withText.append({type});
    wanted.withoutText = StoredImage::types;
    m_reading = true;
    QPointer<ClipboardMonitor> self(this);
    m_pasteboard.read(wanted, [self, source, count](const Pasteboard::Snapshot& snapshot) {
        if (!self)
            return;
        self->m_reading = false;
        // A read that ends after the clipboard changed again may hold the later change, which
        // may be one the user held back: a change is taken only while it is the latest.
        if (self->m_pasteboard.changeCount() == count)
            self->record(snapshot, source);
        if (!self || self->m_reading)
            return;
        if (const auto next = std::exchange(self->m_heardWhileReading, std::nullopt))
            if (next->count == self->m_pasteboard.changeCount())
                self->read(next->source, next->count);
    });
}

void ClipboardMonitor::record(const Pasteboard::Snapshot& snapshot, const std::optional<SourceApp>& source)
{
    // A write of ours that the system told of late, or a copy marked not to be kept.
    if (snapshot.ownWrite || snapshot.types.contains(Pasteboard::concealedType))
        return;
    if (const std::optional<FileList> files = FileList::make(snapshot.fileURLs)) {
        if (onCopy)
            onCopy(files->paths.join(QLatin1Char('\n')), std::nullopt, files, source);
        return;
    }
    if (snapshot.text && !snapshot.text->isEmpty()) {
        std::map<QString, QByteArray> shapes;
        for (const QString& type : Formatting::types)
            if (const auto shape = snapshot.data.find(type); shape != snapshot.data.end())
                shapes.emplace(type, shape->second);
        if (onCopy)
            onCopy(*snapshot.text, Formatting::make(shapes), std::nullopt, source);
        return;
    }
    for (const QString& type : StoredImage::types)
        if (const auto image = snapshot.data.find(type); image != snapshot.data.end()) {
            if (onCopyImage)
                onCopyImage(image->second, type, source);
            return;
        }
}

bool ClipboardMonitor::put(const Pasteboard::Contents& contents)
{
    const bool held = m_pasteboard.write(contents);
    m_lastChangeCount = m_pasteboard.changeCount();
    return held;
}

bool ClipboardMonitor::write(const QString& text, const std::optional<Formatting>& formatting, bool concealed)
{
    Pasteboard::Contents contents{.text = text};
    if (formatting)
        for (const QString& type : Formatting::types)
            if (const auto shape = formatting->shapes.find(type); shape != formatting->shapes.end())
                contents.data.emplace_back(type, shape->second);
    if (concealed)
        contents.data.emplace_back(Pasteboard::concealedType, QByteArray());
    return put(contents);
}

bool ClipboardMonitor::write(const StoredImage& image)
{
    QFile file(m_images.path(image));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    Pasteboard::Contents contents{.data = {{image.type, bytes}}};
    // Every desktop application reads PNG; few read the other types.
    if (image.type != pngType)
        if (QByteArray png = pngOf(bytes); !png.isEmpty())
            contents.data.emplace_back(pngType, std::move(png));
    put(contents);
    return true;
}

bool ClipboardMonitor::write(const FileList& files)
{
    const QStringList existing = files.existing();
    if (existing.isEmpty())
        return false;
    Pasteboard::Contents contents{.text = existing.join(QLatin1Char('\n'))};
    for (const QString& path : existing)
        contents.fileURLs.append(QUrl::fromLocalFile(path));
    put(contents);
    return true;
}

} // namespace qb
