#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace qb {

/// The file panels and alerts of the item transfer, so that tests can answer them.
class ItemTransferPanels {
public:
    /// Gets the chosen file's path, or nothing when the panel was cancelled.
    using Chosen = std::function<void(const std::optional<QString>& path)>;

    virtual ~ItemTransferPanels() = default;
    /// Asks where to save an items file; returns at once and answers later.
    virtual void chooseExportFile(const QString& suggestedName, Chosen chosen) = 0;
    /// Asks for an items file to import; returns at once and answers later.
    virtual void chooseImportFile(Chosen chosen) = 0;
    /// A warning with one "OK" button, shown application-modally; returns once dismissed.
    virtual void alert(const QString& message, const QString& informativeText) = 0;
};

/// The desktop's own panels: free-standing file dialogs limited to JSON files, and message boxes.
class DialogItemTransferPanels : public ItemTransferPanels {
public:
    void chooseExportFile(const QString& suggestedName, Chosen chosen) override;
    void chooseImportFile(Chosen chosen) override;
    void alert(const QString& message, const QString& informativeText) override;
};

} // namespace qb
