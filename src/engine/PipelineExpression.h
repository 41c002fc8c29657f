#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

// The pipeline language typed in the overlay's search bar and stored in pipeline actions and
// pipeline abbreviations: `$1 | trim | upper > $name`. Every function in qb::pipeline is pure and
// may run on any thread. Positions and counts are in user-perceived characters.
namespace qb::pipeline {

/// A pipeline's source, and the form of every reference.
struct Reference {
    /// $1, $2 …: a history position, $1 the newest.
    struct Index {
        std::int64_t position = 0;
        bool operator==(const Index&) const = default;
    };
    /// $name or ${name}; a name that begins with "!" is a secret.
    struct Name {
        QString name;
        bool operator==(const Name&) const = default;
    };
    /// @name or @{name}.
    struct List {
        QString name;
        bool operator==(const List&) const = default;
    };
    /// @name[i]: 0 the first item, negative from the end.
    struct ListItem {
        QString name;
        std::int64_t index = 0;
        bool operator==(const ListItem&) const = default;
    };
    /// @<a, b, c>: the elements as written, trimmed, quotes kept.
    struct ListLiteral {
        QStringList elements;
        bool operator==(const ListLiteral&) const = default;
    };
    /// $( … ): the text between the parentheses, itself a pipeline.
    struct Substitution {
        QString text;
        bool operator==(const Substitution&) const = default;
    };
    /// Text between quotes, unchanged.
    struct Literal {
        QString text;
        bool operator==(const Literal&) const = default;
    };
    /// The empty source: the text handed to the pipeline, or the text at hand.
    struct Input {
        bool operator==(const Input&) const = default;
    };
    using Case = std::variant<Index, Name, List, ListItem, ListLiteral, Substitution, Literal, Input>;

    Case value = Input{};

    [[nodiscard]] static Reference index(std::int64_t position) { return {Index{position}}; }
    [[nodiscard]] static Reference name(QString name) { return {Name{std::move(name)}}; }
    [[nodiscard]] static Reference list(QString name) { return {List{std::move(name)}}; }
    [[nodiscard]] static Reference listItem(QString name, std::int64_t index) { return {ListItem{std::move(name), index}}; }
    [[nodiscard]] static Reference listLiteral(QStringList elements) { return {ListLiteral{std::move(elements)}}; }
    [[nodiscard]] static Reference substitution(QString text) { return {Substitution{std::move(text)}}; }
    [[nodiscard]] static Reference literal(QString text) { return {Literal{std::move(text)}}; }
    [[nodiscard]] static Reference input() { return {Input{}}; }

    /// The case's payload when the reference is of that case.
    template <class T> [[nodiscard]] const T* as() const { return std::get_if<T>(&value); }

    /// The reference written back as pipeline text (braces are never written).
    [[nodiscard]] QString token() const;
    /// The text between single quotes when it holds a `"` and no `'`, otherwise between double quotes.
    [[nodiscard]] static QString quoted(QStringView text);

    bool operator==(const Reference&) const = default;
};

/// One step after the source: an action keyword or an operator, and the words after it.
struct Filter {
    QString name;
    QStringList arguments;
    bool operator==(const Filter&) const = default;
};

/// Where the result goes: a variable ($name) or a list (@name), replaced (>) or appended to (>>).
struct Destination {
    QString name;
    bool isList = false;
    bool appends = false;
    bool operator==(const Destination&) const = default;
};

/// A parsed pipeline.
struct Expression {
    Reference source;
    std::vector<Filter> filters;
    std::optional<Destination> destination;
    bool operator==(const Expression&) const = default;
};

} // namespace qb::pipeline
