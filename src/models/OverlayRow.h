#pragma once

#include "models/Action.h"
#include "models/Entry.h"

#include <QString>
#include <QUuid>

#include <variant>

namespace qb {

/// One row of the overlay's list: a history entry, an action or a variable, each a full copy of
/// its record, so a row whose record changed is a different row.
class OverlayRow {
public:
    enum class Case { item, action, variable };

    /// What pinning, deleting and editing the row does: the entry to act on, or the notice that
    /// says why nothing happens.
    struct Refused {
        QString notice;
        bool operator==(const Refused&) const = default;
    };
    struct EntryTarget {
        QUuid id;
        bool operator==(const EntryTarget&) const = default;
    };
    struct VariableTarget {
        QUuid id;
        bool operator==(const VariableTarget&) const = default;
    };
    using Pinning = std::variant<EntryTarget, Refused>;
    using Deletion = std::variant<EntryTarget, VariableTarget, Refused>;
    using Editing = std::variant<EntryTarget, Refused>;

    [[nodiscard]] static OverlayRow item(Entry entry) { return OverlayRow(Case::item, std::move(entry)); }
    [[nodiscard]] static OverlayRow variable(Entry entry) { return OverlayRow(Case::variable, std::move(entry)); }
    [[nodiscard]] static OverlayRow action(Action action) { return OverlayRow(std::move(action)); }

    [[nodiscard]] Case rowCase() const { return m_case; }
    /// The entry of an item or variable row; null for an action row.
    [[nodiscard]] const Entry* entry() const { return std::get_if<Entry>(&m_payload); }
    /// The action of an action row; null otherwise.
    [[nodiscard]] const Action* action() const { return std::get_if<Action>(&m_payload); }

    [[nodiscard]] QUuid id() const;
    /// The entry's preview, the action's description (its keyword when that is empty), or the
    /// variable's name without sigil.
    [[nodiscard]] QString title() const;

    [[nodiscard]] Pinning pinning() const;
    [[nodiscard]] Deletion deletion() const;
    [[nodiscard]] Editing editing() const;

    bool operator==(const OverlayRow&) const = default;

private:
    OverlayRow(Case rowCase, Entry entry) : m_case(rowCase), m_payload(std::move(entry)) {}
    explicit OverlayRow(Action action) : m_case(Case::action), m_payload(std::move(action)) {}

    Case m_case;
    std::variant<Entry, Action> m_payload;
};

} // namespace qb
