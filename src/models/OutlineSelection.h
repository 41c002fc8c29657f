#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>
#include <variant>

namespace qb {

/// What is selected in the Actions or Triggers pane: an item by UUID, or a folder by path.
class OutlineSelection {
public:
    [[nodiscard]] static OutlineSelection item(const QUuid& id) { return OutlineSelection(id); }
    [[nodiscard]] static OutlineSelection folder(const QString& path) { return OutlineSelection(path); }

    /// Reads a drag text back ("item:" and a UUID, or "folder:" and a path); nothing for any other text.
    [[nodiscard]] static std::optional<OutlineSelection> fromDragged(QStringView text);

    [[nodiscard]] bool isItem() const { return m_value.index() == 0; }
    [[nodiscard]] bool isFolder() const { return m_value.index() == 1; }
    /// The item's UUID (null for a folder).
    [[nodiscard]] QUuid itemId() const { return isItem() ? std::get<QUuid>(m_value) : QUuid(); }
    /// The folder's path (empty for an item).
    [[nodiscard]] QString folderPath() const { return isFolder() ? std::get<QString>(m_value) : QString(); }

    /// The drag text: "item:" and the UUID in upper case, or "folder:" and the path.
    [[nodiscard]] QString dragged() const;

    bool operator==(const OutlineSelection&) const = default;

private:
    explicit OutlineSelection(QUuid id) : m_value(id) {}
    explicit OutlineSelection(QString path) : m_value(std::move(path)) {}

    std::variant<QUuid, QString> m_value;
};

/// Case first, then payload, so that selections can be kept in sets.
[[nodiscard]] size_t qHash(const OutlineSelection& selection, size_t seed = 0) noexcept;

} // namespace qb
