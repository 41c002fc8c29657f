#include "util/FreedMemory.h"

#include "util/AppIdentity.h"
#include "util/SerialQueue.h"

#include <QCoreApplication>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qb::freedMemory {

SerialQueue& queue()
{
    static SerialQueue queue(identity::qualified(u".memory"));
    return queue;
}

void post(std::function<void()> work) { queue().post(std::move(work)); }

void giveBack()
{
#if defined(__GLIBC__)
    if (!QCoreApplication::instance())
        return;
    // Queued behind the caller's turn: a history taken out of the state is freed as the turn ends.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        // Walking every arena takes tens of milliseconds over a large heap: never on the main
        // thread; and behind whatever is being freed there.
        [] { queue().post([] { ::malloc_trim(0); }); },
        Qt::QueuedConnection);
#endif
}

} // namespace qb::freedMemory
