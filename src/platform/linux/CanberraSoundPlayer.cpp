#include "platform/linux/CanberraSoundPlayer.h"

#include "util/AppIdentity.h"

#include <QDebug>

#include <canberra.h>

#include <mutex>
#include <vector>

namespace qb {

CanberraSoundPlayer::CanberraSoundPlayer() = default;

namespace {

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
        report(error, QStringLiteral("cannot play sounds"));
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
    if (error != CA_SUCCESS)
        report(error, QStringLiteral("could not play %1").arg(name));
}

void CanberraSoundPlayer::report(int error, const QString& what)
{
    if (m_reported.contains(error))
        return;
    m_reported.insert(error);
    qWarning().noquote() << QStringLiteral("%1: %2: %3")
                                .arg(QLatin1String(identity::productName), what, QString::fromUtf8(ca_strerror(error)));
}

} // namespace qb
