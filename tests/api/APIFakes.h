/*
 * Stands in for the services an APIRouter is built from, so router tests can see which handler ran
 * and with what. A request handed to FakeResources passes through a macro-made override into
 * record(), which notes the call, runs a pending failure and otherwise echoes handler and segment
 * as JSON. The other two fakes give fixed answers that show the base URL or the refusal of an
 * origin. A test that inspects calls or plants a failure passes its own FakeResources to
 * fakeServices() and keeps the pointer.
 */
#pragma once

#include "api/APIRouter.h"
#include "support/RecordingNotices.h"

#include <stdexcept>
#include <vector>

namespace qbtest {

/// One call of a resource handler as the fake saw it.
struct HandlerCall {
    QString handler;
    // The path segment given to the handler, empty for handlers that take none.
    QString name;
    QString method;
    bool operator==(const HandlerCall&) const = default;
};

/// Resource handlers that record each call and answer 200 with the handler's name and segment;
/// `failure` makes the next call throw it instead.
class FakeResources : public qb::APIResources {
public:
    std::vector<HandlerCall> calls;
    // Runs after the call is recorded. One that returns instead of throwing lets the normal answer
    // follow, so it also serves as a hook inside a handler.
    std::function<void()> failure;

    // Static, so that tests build the response they expect with the same code that produced it.
    static qb::HTTPResponse answer(const QString& handler, const QString& name)
    {
        qb::json::Object object;
        qb::json::put(object, "handler", handler);
        qb::json::put(object, "name", name);
        return qb::HTTPResponse::json(qb::json::Value(object));
    }

// The stringized name is what lands in `calls`, and `override` makes the compiler reject a name or
// signature that the base class lacks.
#define QB_FAKE_HANDLER(handler)                                                                                       \
    qb::HTTPResponse handler(const qb::HTTPRequest& request) override { return record(#handler, {}, request); }
#define QB_FAKE_NAMED_HANDLER(handler)                                                                                 \
    qb::HTTPResponse handler(const QString& name, const qb::HTTPRequest& request) override                             \
    {                                                                                                                  \
        return record(#handler, name, request);                                                                        \
    }
    QB_FAKE_HANDLER(status)
    QB_FAKE_HANDLER(clipboard)
    QB_FAKE_HANDLER(putClipboard)
    QB_FAKE_HANDLER(recording)
    QB_FAKE_HANDLER(putRecording)
    QB_FAKE_HANDLER(history)
    QB_FAKE_HANDLER(deleteHistory)
    QB_FAKE_HANDLER(pins)
    QB_FAKE_HANDLER(addPin)
    QB_FAKE_NAMED_HANDLER(historyEntry)
    QB_FAKE_NAMED_HANDLER(patchHistoryEntry)
    QB_FAKE_NAMED_HANDLER(deleteHistoryEntry)
    QB_FAKE_NAMED_HANDLER(removePin)
    QB_FAKE_NAMED_HANDLER(historyVersions)
    QB_FAKE_HANDLER(variables)
    QB_FAKE_NAMED_HANDLER(variable)
    QB_FAKE_NAMED_HANDLER(putVariable)
    QB_FAKE_NAMED_HANDLER(deleteVariable)
    QB_FAKE_NAMED_HANDLER(variableHistory)
    QB_FAKE_NAMED_HANDLER(deleteVariableHistory)
    QB_FAKE_NAMED_HANDLER(startSequence)
    QB_FAKE_HANDLER(actions)
    QB_FAKE_HANDLER(addAction)
    QB_FAKE_NAMED_HANDLER(action)
    QB_FAKE_NAMED_HANDLER(deleteAction)
    QB_FAKE_HANDLER(triggers)
    QB_FAKE_HANDLER(addTrigger)
    QB_FAKE_NAMED_HANDLER(trigger)
    QB_FAKE_NAMED_HANDLER(deleteTrigger)
    QB_FAKE_HANDLER(abbreviations)
    QB_FAKE_HANDLER(addAbbreviation)
    QB_FAKE_NAMED_HANDLER(abbreviation)
    QB_FAKE_NAMED_HANDLER(deleteAbbreviation)
#undef QB_FAKE_HANDLER
#undef QB_FAKE_NAMED_HANDLER

private:
    qb::HTTPResponse record(const char* handler, const QString& name, const qb::HTTPRequest& request)
    {
        calls.push_back({QString::fromLatin1(handler), name, request.method});
        // Emptied before it is called, because a throw leaves this function at once; the request
        // after it succeeds again.
        if (failure)
            std::exchange(failure, nullptr)();
        return answer(QString::fromLatin1(handler), name);
    }
};

/// A documentation page and OpenAPI document that show where the base URL went.
class FakeDocumentation : public qb::APIDocumentation {
public:
    qb::JSONValue openAPIDocument(const QString& baseURL) const override
    {
        return qb::JSONValue::object({{"openapi", "3.1.0"}, {"servers", qb::JSONValue::strings({baseURL})}});
    }
    // The placeholder stands here twice, so a router that replaced only the first one would be
    // noticed.
    QString page() const override { return QStringLiteral("<a href=\"__BASE_URL__/openapi.json\">__BASE_URL__</a>"); }
};

/// An MCP endpoint that answers 200, and refuses a request with an "origin" header.
class FakeMCP : public qb::MCPEndpoint {
public:
    int posts = 0;
    qb::HTTPResponse post(const qb::HTTPRequest& request) override
    {
        ++posts;
        if (request.headers.contains(QStringLiteral("origin")))
            throw qb::APIFault{403, QStringLiteral("forbidden"), QStringLiteral("No origins.")};
        return qb::HTTPResponse::json(QStringLiteral("mcp"));
    }
};

inline qb::APIRouter::Services fakeServices(std::shared_ptr<FakeResources> resources = std::make_shared<FakeResources>())
{
    // The order is that of the fields of Services: resources, documentation, MCP.
    return {std::move(resources), std::make_shared<FakeDocumentation>(), std::make_shared<FakeMCP>()};
}

} // namespace qbtest
