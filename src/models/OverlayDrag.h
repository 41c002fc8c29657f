#pragma once

#include "models/FileList.h"
#include "models/Formatting.h"
#include "models/OverlayRow.h"
#include "models/StoredImage.h"

#include <QString>

#include <optional>
#include <variant>

namespace qb {

/// What a row of the overlay carries when it is dragged out into another application.
struct DragPayload {
    struct Text {
        QString text;
        std::optional<Formatting> formatting;
        bool operator==(const Text&) const = default;
    };
    struct Files {
        FileList files;
        bool operator==(const Files&) const = default;
    };
    struct Image {
        StoredImage image;
        bool operator==(const Image&) const = default;
    };

    std::variant<Text, Files, Image> value;

    /// The payload of a row, from its entry's newest version: the image, else the files while
    /// any of them still exists, else a text that is not empty. Actions carry nothing.
    [[nodiscard]] static std::optional<DragPayload> of(const OverlayRow& row);

    bool operator==(const DragPayload&) const = default;
};

} // namespace qb
