#pragma once

#include "clipboard/AbbreviationWatcher.h"
#include "ui/preferences/abbreviations/AbbreviationWatcherControl.h"

namespace qb {

/// The Abbreviations pane's hold on the abbreviation watcher. Main thread only.
class AbbreviationPaneControl : public AbbreviationWatcherControl {
    Q_OBJECT
public:
    explicit AbbreviationPaneControl(AbbreviationWatcher& watcher, QObject* parent = nullptr)
        : AbbreviationWatcherControl(parent), m_watcher(watcher)
    {
        connect(&m_watcher, &AbbreviationWatcher::troubleChanged, this, &AbbreviationWatcherControl::troubleChanged);
    }

    [[nodiscard]] std::optional<Trouble> trouble() const override
    {
        // Hidden keys and a withheld permission never happen on X11: only a refusal is told.
        const std::optional<AbbreviationWatcher::Trouble>& trouble = m_watcher.trouble();
        if (trouble && trouble->kind == AbbreviationWatcher::Trouble::Kind::tapRefused)
            return Trouble::tapRefused;
        return std::nullopt;
    }
    [[nodiscard]] std::vector<Abbreviation> abbreviations() const override { return m_watcher.abbreviations(); }
    void update(const std::vector<Abbreviation>& abbreviations) override { m_watcher.update(abbreviations); }
    void stopWatching() override { m_watcher.stopWatching(); }
    void recheck() override { m_watcher.recheck(); }

private:
    AbbreviationWatcher& m_watcher;
};

} // namespace qb
