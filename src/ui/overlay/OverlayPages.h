#pragma once

#include "models/Entry.h"
#include "models/OverlayFilter.h"
#include "models/OverlayRow.h"
#include "models/Settings.h"
#include "ui/overlay/OverlayHints.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace qb {

class AppState;
class ImageStore;
class OverlayModel;

/// The words of the overlay's pages: the browse page's prompt, chip and empty messages, the
/// filter menu's lines, the editor's and the version history's headings and rows, and the
/// preview's heading, facts and body. The pages' QML binds to an instance as `overlayPages`;
/// the texts themselves are pure functions, so they are tested without a view. Main thread only.
class OverlayPages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made behind the overlay's controller")
    Q_PROPERTY(bool pipeline READ pipeline NOTIFY changed)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY changed)
    /// Changes when the first row becomes another row (or none), as the list recentres then.
    Q_PROPERTY(QString firstRowId READ firstRowId NOTIFY changed)
    Q_PROPERTY(QString ghost READ ghost NOTIFY changed)
    Q_PROPERTY(QString prompt READ prompt NOTIFY changed)
    Q_PROPERTY(QString searchSymbol READ searchSymbol NOTIFY changed)
    Q_PROPERTY(QVariantMap chip READ chip NOTIFY changed)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY changed)
    Q_PROPERTY(QString filterSubtitle READ filterSubtitle NOTIFY changed)
    Q_PROPERTY(QVariantList filterLines READ filterLines NOTIFY changed)
    Q_PROPERTY(QVariantList filterHints READ filterHintValues CONSTANT)
    Q_PROPERTY(QVariantMap editor READ editor NOTIFY changed)
    Q_PROPERTY(QVariantMap history READ history NOTIFY changed)
    Q_PROPERTY(QVariantMap preview READ preview NOTIFY changed)

public:
    using Hint = overlayHints::Hint;

    /// `images` answers whether a stored image can still be drawn; none draws every image.
    OverlayPages(AppState& state, OverlayModel& model, ImageStore* images = nullptr, QObject* parent = nullptr);

    // --- what the pages bind to ------------------------------------------------------------

    [[nodiscard]] bool pipeline() const;
    [[nodiscard]] int rowCount() const;
    [[nodiscard]] QString firstRowId() const;
    /// The greyed rest of an earlier command after the typed text; empty for none.
    [[nodiscard]] QString ghost() const;
    [[nodiscard]] QString prompt() const;
    [[nodiscard]] QString searchSymbol() const;
    /// The filter chip: symbol, title, tooltip; empty while no chip shows.
    [[nodiscard]] QVariantMap chip() const;
    [[nodiscard]] QString emptyMessage() const;
    [[nodiscard]] QString filterSubtitle() const;
    /// One map per line of the filter menu: symbol, title, description, countText (absent
    /// without a count), none (the count is 0), inForce.
    [[nodiscard]] QVariantList filterLines() const;
    [[nodiscard]] static QVariantList filterHintValues() { return overlayHints::values(filterHints()); }
    /// The editor of the entry being edited: title, monospaced, subtitle, hints.
    [[nodiscard]] QVariantMap editor() const;
    /// The version history shown: title, monospaced, subtitle, versions (value, age, origin,
    /// originSymbol, app, current), hints.
    [[nodiscard]] QVariantMap history() const;
    /// The row previewed: symbol, heading, monospaced, facts, body ("picture", "help", "text"
    /// or "message"), text, more, message, image (address, width, height), help, hints. `text`
    /// is the start of a long value, and `more` then says what is left out.
    [[nodiscard]] QVariantMap preview() const;

    // --- the texts -------------------------------------------------------------------------

    /// The kind's word in prompts and messages: "text", "links", "images", "file lists", "variables".
    [[nodiscard]] static QString kindWord(OverlayFilter filter);
    /// The chord of the filter command as the user reads it.
    [[nodiscard]] static QString filterChord(const Settings& settings);
    [[nodiscard]] static QString prompt(std::optional<OverlayFilter> filter);
    [[nodiscard]] static QString chipTitle(OverlayFilter filter);
    [[nodiscard]] static QString chipTooltip(OverlayFilter filter, const QString& chord);
    /// Why the list of a query that is no pipeline is empty.
    [[nodiscard]] static QString emptyMessage(const QString& query, std::optional<OverlayFilter> filter,
                                              bool historyIsEmpty, const QString& chord);

    [[nodiscard]] static QString filterSubtitle(const QString& query);
    [[nodiscard]] static QString filterTitle(std::optional<OverlayFilter> choice);
    [[nodiscard]] static QString filterDescription(std::optional<OverlayFilter> choice);
    /// "none" for 0, else the number.
    [[nodiscard]] static QString countText(int count);
    [[nodiscard]] static std::vector<Hint> filterHints();

    [[nodiscard]] static QString editorTitle(const Entry& entry);
    [[nodiscard]] static QString editorSubtitle(const Entry& entry);
    [[nodiscard]] static std::vector<Hint> editorHints();

    [[nodiscard]] static QString historyTitle(const Entry& entry);
    [[nodiscard]] static QString historySubtitle(const Entry& entry);
    /// The value line of a version: its value (bullets when sealed; the start of a long one),
    /// or "(empty)".
    [[nodiscard]] static QString versionValue(const EntryVersion& version);
    /// Where a version came from: its source, else its application, else "as entered".
    [[nodiscard]] static QString versionOrigin(const EntryVersion& version);
    [[nodiscard]] static std::vector<Hint> historyHints(const Entry& entry);

    /// The symbol name of the preview's header.
    [[nodiscard]] static QString previewSymbol(const OverlayRow& row);
    [[nodiscard]] static QString previewHeading(const OverlayRow& row);
    /// `measured`: the size of the current value when it has been counted already; counted here
    /// when not given; left out when empty.
    [[nodiscard]] static QString facts(const OverlayRow& row, const QDateTime& now,
                                       const std::optional<QString>& measured = std::nullopt);
    /// What the reading view says under the first `shown` characters of a text of `characters`,
    /// or of one that is still being counted.
    [[nodiscard]] static QString cutMessage(qsizetype shown, std::optional<qsizetype> characters);
    [[nodiscard]] static QString emptyValueMessage();
    [[nodiscard]] static QString missingImageMessage();
    [[nodiscard]] static QString noHelpMessage(const QString& keyword);

    /// The character of the pages' symbol font for a symbol name; empty for an unknown name.
    [[nodiscard]] static QString glyph(QStringView symbol);
    Q_INVOKABLE [[nodiscard]] QString symbol(const QString& name) const { return glyph(name); }

Q_SIGNALS:
    /// Anything the pages show may have changed.
    void changed();

private:
    /// A value too long to count where the page is made, once the counting queue has counted it.
    struct Counted {
        const void* data = nullptr;
        qsizetype size = 0;
        qsizetype characters = 0;
        qsizetype lines = 0;
    };

    [[nodiscard]] const Settings& settings() const;
    /// The count of a long value, or nothing while it is being counted (which this starts).
    [[nodiscard]] std::optional<Counted> counted(const QString& value) const;
    void counted(Counted count);

    AppState& m_state;
    OverlayModel& m_model;
    ImageStore* m_images;
    mutable std::optional<Counted> m_counted;
    /// The value being counted, told apart by its data and size as `Counted` is.
    mutable std::optional<std::pair<const void*, qsizetype>> m_counting;
};

} // namespace qb
