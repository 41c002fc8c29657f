/*
 * Builds a clipboard snapshot from the calls each implementation supplies, giving up after the
 * types when the contents are an own write or marked concealed.
 */
#include "platform/Pasteboard.h"

namespace qb {

Pasteboard::Snapshot Pasteboard::readNow(const Wanted& wanted) const
{
    Snapshot snapshot{.types = types(), .ownWrite = holdsOwnWrite()};
    if (snapshot.ownWrite || snapshot.types.contains(concealedType))
        return snapshot;
    snapshot.text = text();
    snapshot.fileURLs = fileURLs();
    const auto takeFirst = [&](const QStringList& group) {
        for (const QString& type : group)
            if (QByteArray bytes = data(type); !bytes.isEmpty()) {
                snapshot.data.emplace(type, std::move(bytes));
                return;
            }
    };
    for (const QStringList& group : wanted.withText)
        takeFirst(group);
    // Asked only once text and files are in, so a picture listed in `withoutText` is not requested
    // beside text; empty text counts as none.
    if (!snapshot.holdsText())
        takeFirst(wanted.withoutText);
    return snapshot;
}

void Pasteboard::read(const Wanted& wanted, SnapshotCallback done)
{
    done(readNow(wanted));
}

} // namespace qb
