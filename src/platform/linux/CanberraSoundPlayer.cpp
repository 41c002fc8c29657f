#include "platform/linux/CanberraSoundPlayer.h"

#include "util/AppIdentity.h"

#include <QDebug>
#include <QFileInfo>

#include <alsa/asoundlib.h>
#include <canberra.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <vector>

namespace qb {

namespace {

/// ALSA writes what goes wrong, lines of its own configuration's internals, to standard error
/// from inside the sound service; the player says what matters once, in words of its own.
void keepQuiet(const char*, int, const char*, int, const char*, ...) {}

/// Why nothing can be heard, when it is that no sound device can be opened at all.
std::optional<QString> missingDevice()
{
    int card = -1;
    const bool anyCard = snd_card_next(&card) == 0 && card >= 0;
    snd_pcm_t* pcm = nullptr;
    const int opened = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (opened == 0) {
        snd_pcm_close(pcm);
        return std::nullopt;
    }
    // A busy device is there, only taken for now.
    if (opened == -EBUSY || opened == -EAGAIN)
        return std::nullopt;
    if (!anyCard)
        return QStringLiteral("this machine has no sound card");
    return QStringLiteral("the sound device cannot be opened (%1)").arg(QString::fromLocal8Bit(snd_strerror(opened)));
}

/// Contexts of players that are gone. Destroying a context unloads its output driver while the
/// driver's own playback thread may still be finishing a sound inside it, which crashes; so a
/// context, once made, is kept until the process ends (one in the running program).
std::vector<ca_context*>& retiredContexts()
{
    // Never destroyed, so the contexts stay reachable to the very end, exit handlers included.
    static auto* contexts = new std::vector<ca_context*>;
    return *contexts;
}

std::mutex& retiredMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

CanberraSoundPlayer::CanberraSoundPlayer()
{
    snd_lib_error_set_handler(&keepQuiet);
}

CanberraSoundPlayer::~CanberraSoundPlayer()
{
    if (!m_context)
        return;
    for (const quint32 id : std::as_const(m_ids))
        ca_context_cancel(m_context, id);
    const std::lock_guard lock(retiredMutex());
    retiredContexts().push_back(m_context);
}

ca_context* CanberraSoundPlayer::context()
{
    if (m_context)
        return m_context;
    ca_context* made = nullptr;
    int error = ca_context_create(&made);
    if (error == CA_SUCCESS) {
        ca_context_change_props(made, CA_PROP_APPLICATION_NAME, identity::productName, CA_PROP_APPLICATION_ID,
                                identity::reverseDomainPrefix, nullptr);
        error = ca_context_open(made);
    }
    if (error != CA_SUCCESS) {
        if (made)
            ca_context_destroy(made);
        report(QStringLiteral("cannot play sounds: %1").arg(QString::fromUtf8(ca_strerror(error))),
               QStringLiteral("error %1").arg(error));
        return nullptr;
    }
    m_context = made;
    return m_context;
}

void CanberraSoundPlayer::play(const QString& name, const QString& path)
{
    ca_context* ca = context();
    if (!ca)
        return;
    // Ids start at 1; every name keeps the one it was given first.
    auto found = m_ids.constFind(name);
    if (found == m_ids.cend())
        found = m_ids.insert(name, quint32(m_ids.size() + 1));
    const quint32 id = found.value();
    ca_context_cancel(ca, id);

    ca_proplist* properties = nullptr;
    if (ca_proplist_create(&properties) != CA_SUCCESS)
        return;
    const QByteArray file = path.toUtf8();
    const QByteArray event = name.toUtf8();
    ca_proplist_sets(properties, CA_PROP_MEDIA_FILENAME, file.constData());
    ca_proplist_sets(properties, CA_PROP_MEDIA_NAME, event.constData());
    const int error = ca_context_play_full(ca, id, properties, nullptr, nullptr);
    ca_proplist_destroy(properties);
    if (error == CA_SUCCESS)
        return;
    // The sound service names a missing device and a missing file alike: which one it is
    // is asked of the file and of the device.
    if (!QFileInfo(path).isReadable()) {
        report(QStringLiteral("could not play %1: %2 cannot be read").arg(name, path), QStringLiteral("file ") + path);
        return;
    }
    if (const std::optional<QString> cause = missingDevice()) {
        report(QStringLiteral("sounds are not played: %1").arg(*cause), QStringLiteral("device"));
        return;
    }
    report(QStringLiteral("could not play %1: %2").arg(name, QString::fromUtf8(ca_strerror(error))),
           QStringLiteral("error %1").arg(error));
}

void CanberraSoundPlayer::report(const QString& what, const QString& kind)
{
    if (m_reported.contains(kind))
        return;
    m_reported.insert(kind);
    qWarning().noquote() << QStringLiteral("%1: %2").arg(QLatin1String(identity::productName), what);
}

} // namespace qb
