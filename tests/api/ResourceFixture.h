#pragma once

#include "api/APIServer.h"
#include "api/openapi/APIDocsPage.h"
#include "api/resources/APIStateResources.h"
#include "clipboard/ClipboardCoordinator.h"
#include "api/mcp/MCPStateEndpoint.h"
#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryListDealer.h"
#include "platform/memory/MemoryPasteboard.h"
#include "APIFakes.h"
#include "RawClient.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace qbtest {

/// One answer as a client reads it off the socket.
struct Reply {
    int status = 0;
    qb::json::Value body;

    [[nodiscard]] QString text(std::string_view key) const { return qb::json::value<QString>(object(), key, {}); }
    [[nodiscard]] const qb::json::Object& object() const
    {
        static const qb::json::Object none;
        return body.is_object() ? body.get_object() : none;
    }
    [[nodiscard]] const qb::json::Value& at(std::string_view path) const
    {
        static const qb::json::Value null;
        const qb::json::Value* found = &body;
        for (const QString& step : QString::fromUtf8(path.data(), qsizetype(path.size())).split(u'.')) {
            bool isIndex = false;
            const int index = step.toInt(&isIndex);
            if (isIndex && found->is_array() && std::size_t(index) < found->get_array().size())
                found = &found->get_array()[std::size_t(index)];
            else if (found->is_object() && found->get_object().contains(qb::json::key(step.toStdString())))
                found = &found->get_object().at(qb::json::key(step.toStdString()));
            else
                return null;
        }
        return *found;
    }
    /// The error answer's message, or nothing when the answer is no fault.
    [[nodiscard]] QString message() const { return text("message"); }
};

/// The API served over a real loopback socket, on a real state in a temporary data folder with
/// a clock the test moves, a clipboard (in memory unless the test says otherwise), an in-memory
/// paste queue, and recorded notices.
template <class PasteboardType = qb::MemoryPasteboard> class ResourceTestOn : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QDateTime clock{QDate(2026, 3, 10), QTime(12, 0), Qt::UTC};
    qb::AppState state{qb::AppState::Environment{
        .dataFolder = folder.path(), .clock = [this] { return clock; }, .timeZone = QTimeZone::utc()}};
    PasteboardType pasteboard;
    qb::ClipboardMonitor monitor{pasteboard, state.imageStore()};
    qb::MemoryListDealer pasteQueue{pasteboard};
    std::shared_ptr<RecordingNotices> notices = std::make_shared<RecordingNotices>();
    /// The recording switch is the copy coordinator's.
    qb::ClipboardCoordinator coordinator{state, {.monitor = monitor, .notices = notices, .pasteQueue = &pasteQueue}};
    std::shared_ptr<qb::MemoryKeychain> keychain = std::make_shared<qb::MemoryKeychain>();
    qb::APIKeyStore keys{keychain};
    std::shared_ptr<qb::APIStateResources> resources;
    qb::APIServer server{keys,
                         [this](quint16 port) {
                             resources = std::make_shared<qb::APIStateResources>(qb::APIStateResources::Services{
                                 state, &monitor, &pasteQueue, notices, QStringLiteral("1.2.3"), port,
                                 [this] { coordinator.toggleRecording(); }});
                             return qb::APIRouter::Services{resources, std::make_shared<qb::APIDocsPage>(QStringLiteral("1.2.3")),
                                                            std::make_shared<qb::MCPStateEndpoint>(resources)};
                         },
                         nullptr};
    quint16 port = 0;
    QByteArray key;

    void SetUp() override
    {
        server.start(state);
        port = freePort();
        qb::Settings settings = state.settings();
        settings.api = {true, port};
        state.setSettings(settings);
        ASSERT_TRUE(spinUntil([&] { return server.isRunning(); }));
        key = keys.key().value_or(QString()).toUtf8();
    }

    /// Sends one request with the key, any further header lines ("Name: value\r\n") and, when
    /// given, a body.
    Reply call(const QByteArray& method, const QByteArray& target, const QByteArray& body = {},
               const QByteArray& headers = {}, QByteArray* raw = nullptr)
    {
        QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-API-Key: " + key + "\r\n";
        request += headers;
        if (!body.isNull())
            request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        const QByteArray answer = exchange(port, request + "\r\n" + body);
        if (raw)
            *raw = answer;
        Reply reply;
        reply.status = answer.mid(9, 3).toInt();
        const qsizetype start = answer.indexOf("\r\n\r\n");
        if (start >= 0 && start + 4 < answer.size())
            reply.body = qb::json::parse(answer.mid(start + 4));
        return reply;
    }
    Reply get(const QByteArray& target) { return call("GET", target); }

    /// A text entry on top of the history, copied `secondsAgo` before now.
    qb::Entry copied(const QString& text, qint64 secondsAgo = 0, std::optional<qb::SourceApp> app = std::nullopt)
    {
        qb::History history = state.history();
        qb::Entry entry{.versions = {qb::EntryVersion{.value = text, .date = clock.addSecs(-secondsAgo), .app = app}}};
        history.push_front(entry);
        state.setHistory(std::move(history));
        return entry;
    }

    [[nodiscard]] static QByteArray idOf(const qb::Entry& entry) { return qb::json::writeUuid(entry.id).toUtf8(); }
};

using ResourceTest = ResourceTestOn<>;

inline QString str(const qb::json::Value& value)
{
    return value.is_string() ? qb::json::toQString(value.get_string()) : QString();
}

/// The text under `key` of every item of a list answer, in order.
inline QStringList field(const Reply& reply, const char* key)
{
    QStringList out;
    for (const qb::json::Value& item : reply.at("items").as_array())
        out.append(str(item.at(key)));
    return out;
}

} // namespace qbtest
