#pragma once

#include "ui/overlay/Overlay.h"

namespace qbtest {

/// An overlay the test opens and types into.
class FakeOverlay : public qb::Overlay {
public:
    void show() override
    {
        ++shows;
        Q_EMIT shown();
    }
    [[nodiscard]] QString query() const override { return m_query; }
    [[nodiscard]] QRect searchArea() const override { return search; }

    void type(const QString& query)
    {
        m_query = query;
        Q_EMIT queryChanged();
    }

    int shows = 0;
    /// Where the test puts the search bar on screen.
    QRect search;

private:
    QString m_query;
};

} // namespace qbtest
