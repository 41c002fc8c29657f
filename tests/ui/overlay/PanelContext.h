#pragma once

#include "platform/memory/MemoryKeychain.h"
#include "platform/memory/MemoryOwnerAuthenticator.h"
#include "store/AppState.h"
#include "store/SecretStore.h"
#include "ui/overlay/OverlayBands.h"
#include "ui/overlay/OverlayController.h"
#include "ui/overlay/OverlayOperations.h"
#include "ui/overlay/OverlayPages.h"
#include "ui/overlay/OverlayPipeline.h"

#include <QVariantMap>

#include <memory>

namespace qbtest {

/// A vault in `folder` on an in-memory keyring, for a state whose pipelines the panel runs as
/// the query is typed (they read the secret variables).
inline std::unique_ptr<qb::SecretStore> memoryVault(const QString& folder)
{
    return std::make_unique<qb::SecretStore>(qb::SecretStore::Services{
        folder, std::make_shared<qb::MemoryKeychain>(), std::make_shared<qb::MemoryOwnerAuthenticator>(), nullptr});
}

/// What the panel's pages bind to beside the controller's own objects (the pages' words and the
/// bands), for tests that drive the controller without the operations the program puts behind
/// it: a panel without them would have pages reading names that are not there. Rows are not
/// used through it (a null `overlayOperations`). Lives no longer than the controller.
class PanelContext {
public:
    PanelContext(qb::OverlayController& controller, qb::AppState& state)
        : m_controller(controller)
        , m_pipeline(controller.model(), state, {})
        , m_pages(state, controller.model())
        , m_bands(controller.model(), m_pipeline, state)
    {
        controller.preparePanel = [this](QQmlEngine&) {
            return QVariantMap{
                {QStringLiteral("overlayPages"), QVariant::fromValue(&m_pages)},
                {QStringLiteral("overlayBands"), QVariant::fromValue(&m_bands)},
                {QStringLiteral("overlayOperations"), QVariant::fromValue<qb::OverlayOperations*>(nullptr)},
            };
        };
    }
    ~PanelContext()
    {
        // The panel binds to these objects, so it goes before them.
        m_controller.preparePanel = nullptr;
        m_controller.deletePanel();
    }
    PanelContext(const PanelContext&) = delete;
    PanelContext& operator=(const PanelContext&) = delete;

private:
    qb::OverlayController& m_controller;
    qb::OverlayPipeline m_pipeline;
    qb::OverlayPages m_pages;
    qb::OverlayBands m_bands;
};

} // namespace qbtest
