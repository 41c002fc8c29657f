#pragma once

#include "clipboard/ClipboardMonitor.h"
#include "engine/PipelineContext.h"
#include "models/Entry.h"
#include "models/EntryKind.h"
#include "models/Formatting.h"
#include "models/ListValue.h"
#include "platform/Notices.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace qb {

class AppState;

/// Logs every error and warning of a run, then shows the errors, or else the warnings, in one
/// notice. `notices` may be null.
void report(const QStringList& errors, const QStringList& warnings, Notices* notices);

/// What the copy road, the use of entries and the overlay share after a run: writing its
/// result to the clipboard in the shape asked for, storing its assignments, and telling the
/// user how a list is dealt out. Keeps no state of its own. Main thread only.
class ResultWriter {
public:
    /// What a write put beside the text, and why the HTML asked for could not be given.
    struct Written {
        /// The shapes written beside the text; nothing when it went alone.
        std::optional<Formatting> formatting;
        /// A lower-case sentence fragment; nothing when the write is as asked.
        std::optional<QString> complaint;

        bool operator==(const Written&) const = default;
    };

    /// What storing a run's assignments did.
    struct Stored {
        /// One label per stored assignment, in order ("$name", "@name (3 items)").
        QStringList labels;
        /// One message per assignment that could not be stored, for `report`.
        QStringList errors;

        bool operator==(const Stored&) const = default;
    };

    /// Ends the notice of a list whose rest cannot follow the user's pastes.
    static inline const QString cannotFollow =
        QStringLiteral(". The rest cannot follow as you paste here — reach for the list again.");

    /// `notices` may be null.
    ResultWriter(ClipboardMonitor& monitor, AppState& state, std::shared_ptr<Notices> notices);

    /// Writes the text with the formatting the run made, or narrowed to one shape; marked
    /// concealed when it was made from a secret.
    Written write(const QString& text, const std::optional<Formatting>& made, std::optional<PasteShape> narrowedTo,
                  bool concealed = false);
    /// Writes the text plain, or as HTML taken from an entry that holds exactly the same text.
    Written write(const QString& text, PasteShape shape, const std::optional<Entry>& dressedLike,
                  bool concealed = false);
    /// What `write` would put beside the text, without writing.
    [[nodiscard]] static Written shaped(const std::optional<Formatting>& made, std::optional<PasteShape> narrowedTo);
    [[nodiscard]] static Written shaped(const QString& text, PasteShape shape, const std::optional<Entry>& dressedLike);
    /// Stores each assignment in the variables, secret ones sealed; a new name longer than
    /// `nameLength::longest` is refused. The values of a run `madeFromSecret` go into secret
    /// variables only: a plain variable is written in the clear and served by the API.
    Stored store(const std::vector<pipeline::Assignment>& assignments, const std::optional<QString>& source,
                 bool madeFromSecret = false);
    /// The same, for a run whose result is typed rather than written to the clipboard.
    static Stored store(AppState& state, const std::vector<pipeline::Assignment>& assignments,
                        const std::optional<QString>& source, bool madeFromSecret = false);
    /// Tells the user that a list of two or more is being dealt out; `steps` is whether the
    /// rest follow as the user pastes.
    void announce(const ListValue& list, bool steps);

private:
    ClipboardMonitor& m_monitor;
    AppState& m_state;
    std::shared_ptr<Notices> m_notices;
};

} // namespace qb
