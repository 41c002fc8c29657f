#pragma once

#include "platform/Pasteboard.h"

namespace qb {

/// A clipboard held in memory: what was written last, by type.
class MemoryPasteboard : public Pasteboard {
public:
    void writeText(const QString& text, const std::map<QString, QByteArray>& shapes = {}) override;
    [[nodiscard]] std::optional<QString> text() const override;
    [[nodiscard]] qint64 changeCount() const override { return m_changeCount; }

    /// What another application would put there: replaces the contents, by type.
    void replace(std::map<QString, QByteArray> contents);
    /// The contents by type.
    [[nodiscard]] const std::map<QString, QByteArray>& contents() const { return m_contents; }

private:
    std::map<QString, QByteArray> m_contents;
    qint64 m_changeCount = 0;
};

} // namespace qb
