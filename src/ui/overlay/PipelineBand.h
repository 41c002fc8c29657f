#pragma once

#include "ui/overlay/OverlayPipeline.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace qb {

/// What the band under the search bar says about a pipeline being typed, and the message in
/// place of an empty row list. Pure functions of their arguments; the view draws the result.
namespace pipelineBand {

/// One label: a symbol, then the title.
struct Label {
    enum class Tone { primary, secondary, warning, error };
    enum class Size { body, rowMeta };
    QString title = {};
    /// The symbol's name ("exclamationmark.triangle.fill", …).
    QString symbol = {};
    Tone tone = Tone::secondary;
    Size size = Size::body;
    bool operator==(const Label&) const = default;
};

/// The band's content: nothing, one label, the outcome block, or the working row.
struct Band {
    enum class Kind { empty, label, outcome, working };
    Kind kind = Kind::empty;
    /// For `label`.
    std::optional<Label> label = std::nullopt;
    /// For `outcome`: the result text ("(empty)" when it is empty), when there is no error.
    std::optional<QString> value = std::nullopt;
    /// For `outcome`: the first error, shown in place of the value.
    std::optional<Label> error = std::nullopt;
    QList<Label> warnings = {};
    /// The meta row's items, in order.
    QList<Label> meta = {};
    /// A newer evaluation runs: a small spinner ends the meta row.
    bool spinner = false;
    bool operator==(const Band&) const = default;
};

/// The band for the preview state, the query and whether rows are offered under it.
[[nodiscard]] Band band(const PipelineState& state, const QString& query, bool hasRows);
/// The message shown in place of the rows of a pipeline query that offers none.
[[nodiscard]] QString emptyMessage(const QString& query, bool historyIsEmpty);

/// The band as QML reads it.
[[nodiscard]] QVariantMap values(const Band& band);
/// The band as a screen reader says it: its label, or its value (a long one cut), error,
/// warnings and where the result goes, as sentences.
[[nodiscard]] QString spoken(const Band& band);

} // namespace pipelineBand

} // namespace qb
