#pragma once

#include "util/Json.h"

#include <QString>

namespace qb {

/// What a handler throws when it cannot do what was asked; the router turns it into an answer.
struct APIFault {
    int status = 500;
    /// Short and stable: what a caller branches on.
    QString code;
    /// The same said to a person, one or two sentences.
    QString message;

    bool operator==(const APIFault&) const = default;

    /// The JSON object written as the body of a fault's answer.
    struct Body {
        QString error;
        QString message;
        int status = 500;

        bool operator==(const Body&) const = default;
        [[nodiscard]] json::Value toJson() const;
    };

    [[nodiscard]] Body body() const { return {code, message, status}; }
};

} // namespace qb
