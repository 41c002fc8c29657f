#pragma once

#include "models/Abbreviation.h"
#include "util/Json.h"

namespace qb {

/// An abbreviation as the API hands it out: as the abbreviations file writes it, and when it fires.
struct AbbreviationPayload {
    Abbreviation abbreviation;
    /// Enabled, with something typed and an expansion: only then can it fire.
    bool armed = false;
    /// Every character typed is a letter or a number, so it goes off inside words too.
    bool firesInsideWords = false;

    bool operator==(const AbbreviationPayload&) const = default;
    [[nodiscard]] static AbbreviationPayload of(const Abbreviation& abbreviation);
    [[nodiscard]] json::Value toJson() const;
};

} // namespace qb
