#pragma once

#include "api/resources/APIPagination.h"
#include "api/http/HTTPRequest.h"
#include "util/Json.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace qb {

/// The envelope of every list answer: one window of `items` and its `pagination`.
template <class Item> struct APIPage {
    std::vector<Item> items;
    APIPagination pagination;

    static constexpr std::int64_t defaultLimit = 50;
    static constexpr std::int64_t maxLimit = 200;

    bool operator==(const APIPage&) const = default;

    /// The window of `source` (already filtered and in its final order) that the request's
    /// "limit" and "offset" ask for; only the elements inside it are transformed.
    /// Throws APIFault 400 for an unreadable or too small limit or offset, the limit first.
    template <class Source, class Transform>
    [[nodiscard]] static APIPage of(const Source& source, const HTTPRequest& request, Transform transform)
    {
        const std::int64_t limit = request.integer(QStringLiteral("limit"), defaultLimit, 1);
        const std::int64_t offset = request.integer(QStringLiteral("offset"), 0, 0);
        const std::int64_t window = std::min(limit, maxLimit);
        const auto total = std::int64_t(std::size(source));
        const std::int64_t start = std::min(total, offset);
        const std::int64_t end = std::min(total, start + window);

        APIPage page;
        page.items.reserve(std::size_t(end - start));
        auto element = std::begin(source);
        std::advance(element, start);
        for (std::int64_t i = start; i < end; ++i, ++element)
            page.items.push_back(transform(*element));
        const bool hasMore = start + window < total;
        page.pagination = {total, offset, window, end - start, hasMore,
                           hasMore ? std::optional<std::int64_t>(start + window) : std::nullopt};
        return page;
    }

    [[nodiscard]] json::Value toJson() const
    {
        json::Object object;
        json::put(object, "items", items);
        json::put(object, "pagination", pagination);
        return object;
    }
};

} // namespace qb
