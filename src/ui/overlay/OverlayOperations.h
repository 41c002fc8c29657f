#pragma once

#include "ui/overlay/OverlayKeys.h"

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <memory>

namespace qb {

class AppState;
class ClipboardCoordinator;
class ImageStore;
class ListDealer;
class Notices;
class OverlayBands;
class OverlayController;
class OverlayPages;
class OverlayPipeline;
class OverlayRowActions;
class Paster;
class Pasteboard;
class ShortcutRunner;

/// What the overlay does, behind its controller: it owns the row actions, the pipeline runs and
/// the pages' words, takes the controller's keys through `OverlayKeys`, and gives the panel's
/// root the required properties "overlayPages", "overlayBands" and "overlayOperations"
/// (`OverlayController::preparePanel`). Made once beside the controller; the controller's
/// panel, whose QML binds to these objects, goes first (`OverlayController::deletePanel`).
/// Main thread only.
class OverlayOperations : public QObject, public OverlayKeyTarget {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made beside the overlay's controller")
public:
    struct Services {
        /// Puts entries back, runs actions and pauses recording; also writes and announces.
        ClipboardCoordinator& coordinator;
        /// Deals a list out one element per paste.
        ListDealer& lists;
        /// Read for an action's input when the history has none.
        const Pasteboard& pasteboard;
        /// Sends the paste keystroke; without one the value waits on the clipboard.
        Paster* paster = nullptr;
        std::shared_ptr<Notices> notices = nullptr;
        /// The stored images, for the preview's picture and the rows' thumbnails.
        ImageStore* images = nullptr;
        /// Runs the overlay's shortcut bindings.
        const ShortcutRunner* runner = nullptr;
        /// Opens the preferences window on the tab it showed last.
        std::function<void()> showPreferences = nullptr;
    };

    OverlayOperations(OverlayController& controller, AppState& state, Services services);
    ~OverlayOperations() override;

    [[nodiscard]] OverlayKeys& keys() { return m_keys; }
    [[nodiscard]] OverlayRowActions& rowActions() { return *m_rowActions; }
    [[nodiscard]] OverlayPipeline& pipeline() { return *m_pipeline; }
    [[nodiscard]] OverlayPages& pages() { return *m_pages; }
    [[nodiscard]] OverlayBands& bands() { return *m_bands; }

    // --- what the pages call ---------------------------------------------------------------

    /// A click on a row, or Ctrl+digit: activates it, or completes the pipeline with it.
    Q_INVOKABLE void use(int index) override;
    /// A click on a line of the filter menu only highlights it.
    Q_INVOKABLE void selectFilter(int index);
    Q_INVOKABLE void dragStarted();
    Q_INVOKABLE void dragEnded(bool delivered);

    // --- OverlayKeyTarget ------------------------------------------------------------------

    void activate(const OverlayRow& row) override;
    void togglePin(int index) override;
    void remove(int index) override;
    void beginEditing(int index) override;
    void commitEdit() override;
    void showHistory(int index) override;
    void useVersion(int index) override;
    bool preview(int index) override;
    bool gather(int index) override;
    void redirect(int index) override;
    bool completeDestination(int index) override;
    bool completeReference(int index) override;
    bool startShellEntry(int index) override;
    void insertReference(int index) override;
    bool chooseFilter(int index) override;
    [[nodiscard]] bool isNamingEmptyDestination() const override;
    void runPipeline() override;
    void hide(bool returningFocus) override;
    void usePlain(const Entry& entry) override;
    void toggleRecording() override;
    void openPreferences() override;
    void runBinding(const ShortcutBinding& binding) override;

private:
    OverlayController& m_controller;
    AppState& m_state;
    Services m_services;
    std::unique_ptr<OverlayRowActions> m_rowActions;
    std::unique_ptr<OverlayPipeline> m_pipeline;
    std::unique_ptr<OverlayPages> m_pages;
    std::unique_ptr<OverlayBands> m_bands;
    OverlayKeys m_keys;
};

} // namespace qb
