#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace qb {

class AppState;

/// The gathering of copies in progress, in the order they were copied. Never saved.
struct Gathering {
    /// A gathering holds at most this many texts.
    static constexpr qsizetype maxItems = 50;

    QStringList items = {};

    bool operator==(const Gathering&) const = default;
};

/// Gathers copied texts while a gathering runs, for storing together once it ends.
class CopyGathering {
public:
    /// The list variable a finished gathering is stored in ("@_").
    static inline const QString listName = QStringLiteral("_");
    /// The source of the version a finished gathering stores.
    static inline const QString gatheredSource = QStringLiteral("Gathered");

    explicit CopyGathering(AppState& state)
        : m_state(state)
    {
    }

    /// Adds a copied text to the running gathering; true exactly when it now holds 50.
    bool collect(const QString& text);
    /// Ends the gathering and answers its texts in copy order; nothing when none ran.
    std::optional<QStringList> endCollecting();

private:
    AppState& m_state;
};

} // namespace qb
