#pragma once

#include "api/http/HTTPRequest.h"
#include "api/http/HTTPResponse.h"

#include <QString>

namespace qb {

/// The handlers of the resources under "/v1", one per path and method, called by the router's
/// route tables on the main thread after the key check. Each answers or throws an APIFault.
/// Handlers with a `name` get the path segment after the collection as sent (decoded, unchecked).
class APIResources {
public:
    virtual ~APIResources() = default;

    // status, clipboard, recording
    virtual HTTPResponse status(const HTTPRequest& request) = 0;
    virtual HTTPResponse clipboard(const HTTPRequest& request) = 0;
    virtual HTTPResponse putClipboard(const HTTPRequest& request) = 0;
    virtual HTTPResponse recording(const HTTPRequest& request) = 0;
    virtual HTTPResponse putRecording(const HTTPRequest& request) = 0;

    // history and pins
    virtual HTTPResponse history(const HTTPRequest& request) = 0;
    virtual HTTPResponse deleteHistory(const HTTPRequest& request) = 0;
    virtual HTTPResponse pins(const HTTPRequest& request) = 0;
    virtual HTTPResponse addPin(const HTTPRequest& request) = 0;
    virtual HTTPResponse historyEntry(const QString& id, const HTTPRequest& request) = 0;
    virtual HTTPResponse patchHistoryEntry(const QString& id, const HTTPRequest& request) = 0;
    virtual HTTPResponse deleteHistoryEntry(const QString& id, const HTTPRequest& request) = 0;
    virtual HTTPResponse removePin(const QString& id, const HTTPRequest& request) = 0;
    virtual HTTPResponse historyVersions(const QString& id, const HTTPRequest& request) = 0;

    // variables
    virtual HTTPResponse variables(const HTTPRequest& request) = 0;
    virtual HTTPResponse variable(const QString& name, const HTTPRequest& request) = 0;
    virtual HTTPResponse putVariable(const QString& name, const HTTPRequest& request) = 0;
    virtual HTTPResponse deleteVariable(const QString& name, const HTTPRequest& request) = 0;
    virtual HTTPResponse variableHistory(const QString& name, const HTTPRequest& request) = 0;
    virtual HTTPResponse deleteVariableHistory(const QString& name, const HTTPRequest& request) = 0;
    virtual HTTPResponse startSequence(const QString& name, const HTTPRequest& request) = 0;

    // actions, triggers, abbreviations
    virtual HTTPResponse actions(const HTTPRequest& request) = 0;
    virtual HTTPResponse addAction(const HTTPRequest& request) = 0;
    virtual HTTPResponse action(const QString& keyword, const HTTPRequest& request) = 0;
    virtual HTTPResponse deleteAction(const QString& keyword, const HTTPRequest& request) = 0;
    virtual HTTPResponse triggers(const HTTPRequest& request) = 0;
    virtual HTTPResponse addTrigger(const HTTPRequest& request) = 0;
    virtual HTTPResponse trigger(const QString& id, const HTTPRequest& request) = 0;
    virtual HTTPResponse deleteTrigger(const QString& id, const HTTPRequest& request) = 0;
    virtual HTTPResponse abbreviations(const HTTPRequest& request) = 0;
    virtual HTTPResponse addAbbreviation(const HTTPRequest& request) = 0;
    virtual HTTPResponse abbreviation(const QString& id, const HTTPRequest& request) = 0;
    virtual HTTPResponse deleteAbbreviation(const QString& id, const HTTPRequest& request) = 0;
};

} // namespace qb
