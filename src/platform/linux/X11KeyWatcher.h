#pragma once

#include "platform/KeyWatcher.h"

#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <thread>

struct _XDisplay;
struct _XkbDesc;

namespace qb {

/// Keys watched through the X RECORD extension on a thread and three connections of its own:
/// the server's key and button events, and the XTEST FakeInput requests of every client. A
/// device event that a FakeInput request just made is synthetic, and ours when the request
/// came from our own synthesizer's connection (told by its client id base).
class X11KeyWatcher : public KeyWatcher {
    Q_OBJECT
public:
    /// `ownClient` answers the client id base of this program's key synthesizer, 0 for none.
    explicit X11KeyWatcher(std::function<std::uint32_t()> ownClient, QObject* parent = nullptr);
    ~X11KeyWatcher() override;

    bool watch() override;
    void unwatch() override;

    /// One intercepted piece of the RECORD stream; called on the watching thread.
    void intercepted(int category, std::uint32_t clientBase, const unsigned char* data, int length);
    /// The server records from now on (or the recording ended before it began).
    void started();

private:
    struct Fake {
        int type = 0;
        int detail = 0;
        Origin origin = Origin::synthetic;
    };

    bool start();
    void stop();

    std::function<std::uint32_t()> m_ownClient;
    int m_users = 0;
    _XDisplay* m_control = nullptr;
    _XDisplay* m_data = nullptr;
    /// Watching thread only: where the keymap is read.
    _XDisplay* m_keymap = nullptr;
    unsigned long m_context = 0;
    std::thread m_thread;
    std::promise<void>* m_started = nullptr;
    // Watching thread only:
    std::uint32_t m_ownBase = 0;
    std::deque<Fake> m_fakes;
    /// The chord modifier each keycode held down now stands for (0 for other keys).
    std::uint32_t m_held[256] = {};
    /// The keys down now.
    bool m_down[256] = {};
    /// The release just seen, when the last event was one: a press of its key at its moment repeats.
    struct LastRelease {
        int keycode = -1;
        std::uint32_t time = 0;
    } m_lastRelease;
    /// The keyboard's key types and symbols, for the characters keys type.
    _XkbDesc* m_xkb = nullptr;
};

} // namespace qb
