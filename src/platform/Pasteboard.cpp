#include "platform/Pasteboard.h"

namespace qb {

Pasteboard::Snapshot Pasteboard::readNow(const QList<QStringList>& wanted) const
{
    Snapshot snapshot{.types = types(), .ownWrite = holdsOwnWrite()};
    if (snapshot.ownWrite || snapshot.types.contains(concealedType))
        return snapshot;
    snapshot.text = text();
    snapshot.fileURLs = fileURLs();
    for (const QStringList& group : wanted)
        for (const QString& type : group)
            if (QByteArray bytes = data(type); !bytes.isEmpty()) {
                snapshot.data.emplace(type, std::move(bytes));
                break;
            }
    return snapshot;
}

void Pasteboard::read(const QList<QStringList>& wanted, SnapshotCallback done)
{
    done(readNow(wanted));
}

} // namespace qb
