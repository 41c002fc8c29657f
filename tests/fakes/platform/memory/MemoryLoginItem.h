#pragma once

#include "platform/LoginItem.h"

#include <optional>

namespace qb {

/// A login item that lives in memory; `refusal` makes the next changes fail with that message.
class MemoryLoginItem : public LoginItem {
public:
    [[nodiscard]] bool isEnabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override
    {
        if (enabled == m_enabled)
            return;
        if (refusal)
            throw Failure{*refusal};
        m_enabled = enabled;
        ++changes;
    }

    std::optional<QString> refusal;
    /// How many times the setting actually changed.
    int changes = 0;

private:
    bool m_enabled = false;
};

} // namespace qb
