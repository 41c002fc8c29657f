#pragma once

#include "clipboard/content/ImageStore.h"
#include "models/FileList.h"
#include "models/Formatting.h"
#include "models/SourceApp.h"
#include "models/StoredImage.h"
#include "platform/Pasteboard.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace qb {

class Workspace;

/// The program's one reader and writer of the clipboard. It hears of each change from the
/// pasteboard, or polls the change count where the system does not tell of changes; it reads each
/// change worth keeping once (a file list, else text with its rich shapes, else an image) and
/// hands it to the callbacks; its own writes remember the count they produced, so nothing the
/// program writes is read back as a copy. Whether a change is kept (recording paused, its
/// application excluded) is decided when it is heard, and so is the application it is credited
/// to; the read may end later. A change is taken only while it is still the clipboard's latest:
/// a read that ends after a later change is dropped, and of the changes heard meanwhile only the
/// latest is read, and only when it was one to keep. Main thread only.
class ClipboardMonitor : public QObject {
    Q_OBJECT
public:
    using CopyCallback = std::function<void(const QString& text, const std::optional<Formatting>& formatting,
                                            const std::optional<FileList>& files,
                                            const std::optional<SourceApp>& app)>;
    using ImageCallback =
        std::function<void(const QByteArray& bytes, const QString& type, const std::optional<SourceApp>& app)>;

    /// The poll interval the program runs with, in seconds.
    static constexpr double defaultInterval = 0.25;

    /// Starts from the clipboard's change count now: what it holds at this moment is never a copy.
    ClipboardMonitor(Pasteboard& pasteboard, ImageStore& images, QObject* parent = nullptr);
    ~ClipboardMonitor() override;

    /// A text or file-list copy; for files the text is their paths, one a line.
    CopyCallback onCopy;
    /// An image copy: its bytes and their type.
    ImageCallback onCopyImage;
    /// The application a copy is credited to, asked once per change; a copy the desktop hands
    /// over from elsewhere is credited to none.
    std::function<std::optional<SourceApp>()> sourceApp = [] { return std::nullopt; };
    /// Whether copies from that application are left alone.
    std::function<bool(const std::optional<SourceApp>&)> isSourceExcluded = [](const std::optional<SourceApp>&) {
        return false;
    };
    /// Whether recording is paused.
    std::function<bool()> isPaused = [] { return false; };

    /// Credits copies to the active application of the workspace, which must outlive the monitor.
    void creditCopiesTo(const Workspace& workspace);

    /// Reads each change as the pasteboard announces it; where it cannot, polls every `interval`
    /// seconds from now on. Replaces any earlier start.
    void start(double interval = defaultInterval);
    /// The polling timer; none while changes are announced.
    [[nodiscard]] const QTimer* timer() const { return m_timer; }
    /// One tick: a change since the last one is consumed, and read when it is a copy to keep.
    void poll();
    /// Whether a read of the clipboard is on its way.
    [[nodiscard]] bool isReading() const { return m_reading; }

    /// Puts the text on the clipboard with the formatting's shapes beside it; false when the
    /// clipboard does not hold it afterwards (another application's copy took it meanwhile).
    /// A `concealed` text (one made from a secret) carries the mark that tells every clipboard
    /// manager, this one included, not to keep it.
    bool write(const QString& text, const std::optional<Formatting>& formatting = std::nullopt, bool concealed = false);
    /// Puts a stored image on the clipboard, with a PNG beside any other type so every
    /// application can paste it; false, and the clipboard untouched, when its file cannot be read.
    bool write(const StoredImage& image);
    /// Puts the listed files that still exist on the clipboard, their paths as the text;
    /// false, and the clipboard untouched, when none exists.
    bool write(const FileList& files);

    [[nodiscard]] Pasteboard& pasteboard() const { return m_pasteboard; }
    /// The clipboard's plain text, only when a copy of it now would be kept: recording on, its
    /// application not excluded, not marked concealed. A password copied from a password
    /// manager is never handed on for an action to read.
    [[nodiscard]] std::optional<QString> keptText() const;
    [[nodiscard]] qint64 lastChangeCount() const { return m_lastChangeCount; }

private:
    /// The application what the clipboard holds now is credited to.
    [[nodiscard]] std::optional<SourceApp> copiedIn() const;
    /// Whether a copy from `source` of what the clipboard holds now would be kept.
    [[nodiscard]] bool wouldKeep(const std::optional<SourceApp>& source) const;
    /// Reads the clipboard for the change numbered `count`, heard from `source`.
    void read(const std::optional<SourceApp>& source, qint64 count);
    /// Hands a change's contents to the callbacks, when it is a copy to keep.
    void record(const Pasteboard::Snapshot& snapshot, const std::optional<SourceApp>& source);
    bool put(const Pasteboard::Contents& contents);

    Pasteboard& m_pasteboard;
    ImageStore& m_images;
    QTimer* m_timer = nullptr;
    qint64 m_lastChangeCount = 0;
    /// A read is on its way for changes announced since the last one.
    bool m_readQueued = false;
    /// Whether the pasteboard's `onChange` is this monitor's.
    bool m_listening = false;
    bool m_reading = false;
    /// A change heard while a read was on its way.
    struct Heard {
        std::optional<SourceApp> source;
        qint64 count = 0;
    };
    /// The latest change heard while a read was on its way, when it is one to keep.
    std::optional<Heard> m_heardWhileReading;
};

} // namespace qb
