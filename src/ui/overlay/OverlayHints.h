#pragma once

#include "engine/PipelineEditing.h"
#include "models/OverlayRow.h"
#include "models/Settings.h"
#include "ui/overlay/OverlayPipeline.h"

#include <QString>
#include <QVariantList>

#include <optional>
#include <vector>

namespace qb {

class AppState;

/// The footer's key hints and the help band's title: what each key does on the page shown.
/// Chords are written as the user has them set; pure functions of their arguments.
namespace overlayHints {

/// One hint: the key chip's text and what the key does.
struct Hint {
    QString key = {};
    QString label = {};
    bool operator==(const Hint&) const = default;
};

/// What the browse page's hints depend on.
struct BrowseFacts {
    QString query = {};
    bool isPipeline = false;
    int rowCount = 0;
    /// The preview of the query, when it is a pipeline.
    std::optional<PipelineState> pipeline = std::nullopt;
    bool namingEmptyDestination = false;
    /// A ghost completion is offered.
    bool hasSuggestion = false;
    bool canRecall = false;
    bool hasShellHistory = false;
    /// A kind filter is in force.
    bool filtering = false;
};

/// The browse page's hints for its state.
[[nodiscard]] std::vector<Hint> browse(const BrowseFacts& facts, const Settings& settings);
/// The preview page's hints for the row it shows.
[[nodiscard]] std::vector<Hint> preview(const OverlayRow& row);
/// Whether any footer is drawn.
[[nodiscard]] inline bool footerShown(const Settings& settings) { return settings.showShortcutHints; }

/// The hints as QML reads them: a list of {key, label}.
[[nodiscard]] QVariantList values(const std::vector<Hint>& hints);

} // namespace overlayHints

} // namespace qb
