#pragma once

#include "util/Json.h"

#include <string>
#include <vector>

/// The keys of a JSON object in the order they were written.
inline std::vector<std::string> keysInOrder(const qb::json::Value& value)
{
    std::vector<std::string> keys;
    for (const auto& member : value.as_object())
        keys.emplace_back(member.key());
    return keys;
}
