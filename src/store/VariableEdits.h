#pragma once

#include "models/Entry.h"
#include "store/CollectionEdits.h"

#include <QMap>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>
#include <vector>

namespace qb {

class AppState;

/// Writes, removes and lists the user's ordinary variables and lists; by id, as the other
/// lists are written.
class VariableEdits : public CollectionEdits<Entry> {
public:
    explicit VariableEdits(AppState& state);

    /// Whether a name can name a variable: not empty and not made only of number
    /// characters, which name history positions.
    [[nodiscard]] static bool isVariableName(QStringView name);
    /// Writes a text into the ordinary variable of that name, making it at the end when
    /// there is none. Empty, all-number and secret names are ignored.
    void setVariable(const QString& name, const QString& value, const std::optional<QString>& source = std::nullopt);
    /// Writes a list into the ordinary variable of that name, like `setVariable`.
    void setList(const QString& name, const ListValue& list, const std::optional<QString>& source = std::nullopt);
    /// One ordinary variable to write: its list when `list` is set, else its text.
    struct Write {
        QString name;
        QString text;
        std::optional<ListValue> list = std::nullopt;
    };
    /// Writes each in turn as `setVariable` or `setList` would, with the variables set once:
    /// linear in the variables and the writes together.
    void setAll(const std::vector<Write>& writes, const std::optional<QString>& source = std::nullopt);
    /// Removes the variable with the identifier, secret or not; answers it.
    std::optional<Entry> deleteVariable(const QUuid& id);
    /// Name → text shown for every variable (the first of a name wins), secrets masked.
    [[nodiscard]] QMap<QString, QString> variableMap() const;
};

} // namespace qb
