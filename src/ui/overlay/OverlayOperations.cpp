/*
 * Builds the overlay's helpers, ties them to the controller and the services, and passes the
 * view's calls on to them. Work on a row goes to the row actions, work on the query's pipeline to
 * the pipeline object, and hiding, dragging and the previous application to the controller. The
 * helpers do not hold each other: they meet through callbacks set up in the constructor, so the
 * order of construction there matters. The callbacks refer to the controller, the state and the
 * coordinator without owning them, so those must outlive this object.
 */
#include "ui/overlay/OverlayOperations.h"

#include "clipboard/ClipboardCoordinator.h"
#include "clipboard/content/ImageStore.h"
#include "hotkey/ShortcutRunner.h"
#include "store/AppState.h"
#include "ui/overlay/OverlayBands.h"
#include "ui/overlay/OverlayController.h"
#include "ui/overlay/OverlayModel.h"
#include "ui/overlay/OverlayPages.h"
#include "ui/overlay/OverlayPipeline.h"
#include "ui/overlay/OverlayRowActions.h"
#include "ui/overlay/RowDragHandle.h"
#include "ui/overlay/RowImages.h"

#include <QLocale>
#include <QPointer>
#include <QQmlEngine>

namespace qb {

// `m_keys` receives this object before the row actions and the pipeline exist, as both are made in
// the body. No key may be handled until then, which is why the key handler is installed near the
// end.
OverlayOperations::OverlayOperations(OverlayController& controller, AppState& state, Services services)
    : m_controller(controller)
    , m_state(state)
    , m_services(std::move(services))
    , m_keys(state, controller.model(), *this)
{
    OverlayModel& model = controller.model();
    ClipboardCoordinator& coordinator = m_services.coordinator;
    // Asked again at each call, so a helper gets the application the controller holds at that
    // moment and not the one known during construction.
    const auto previousApp = [this] { return m_controller.previousApp(); };

    // Capturing `coordinator` by reference binds the coordinator itself and not the local name, so
    // these callbacks stay valid after the constructor returns.
    m_rowActions = std::make_unique<OverlayRowActions>(OverlayRowActions::Services{
        .state = state,
        .model = model,
        .monitor = coordinator.monitor(),
        .writer = coordinator.writer(),
        .lists = m_services.lists,
        .pasteboard = m_services.pasteboard,
        .copying = {.use = [&coordinator](const Entry& entry, bool plain,
                                          const OverlayRowActions::Application& into) {
                        coordinator.use(entry, plain, into);
                    },
                    .run = [&coordinator](const Action& action, const QString& text,
                                          const OverlayRowActions::Application& into) {
                        coordinator.run(action, text, into);
                    }},
        .paster = m_services.paster,
        .notices = m_services.notices,
        .previousApp = previousApp,
        .hide = [this](bool returningFocus) { m_controller.hide(returningFocus); },
        .placeCaret = [this](int position) { m_controller.placeCaret(position); },
    });
    // Made after the row actions because its callbacks go through `m_rowActions`. Its `hide` takes
    // no argument and gives the focus back each time.
    m_pipeline = std::make_unique<OverlayPipeline>(
        model, state,
        OverlayPipeline::Services{
            .writer = &coordinator.writer(),
            .dealer = &m_services.lists,
            .paster = m_services.paster,
            .notices = m_services.notices,
            .previousApp = previousApp,
            .hide = [this] { m_controller.hide(true); },
            .reference = [this](const OverlayRow& row) { return m_rowActions->reference(row); },
            .rowReference = [this](const OverlayRow& row) { return m_rowActions->rowReference(row); },
            .activate = [this](int index) {
                // An index that no longer has a row is dropped without a notice.
                if (const std::optional<OverlayRow> row = m_controller.model().row(index))
                    m_rowActions->activate(*row);
            },
            .gather = [this](int index) { return m_rowActions->gather(index); },
        });
    // A run belongs to the overlay it was started in: gone with it, it neither writes nor pastes.
    QObject::connect(&controller, &OverlayController::hidden, m_pipeline.get(), &OverlayPipeline::stopRun);
    // The numbers are written in the English style to match the sentence: a paste that would make
    // 40000 shows as 40,000 against 32,767. Without a notices service the refusal stays silent.
    QObject::connect(&model, &OverlayModel::queryRefused, this, [this](int length) {
        if (m_services.notices)
            m_services.notices->show(QStringLiteral("The search bar takes at most %1 characters, and this would make "
                                                    "%2: it was left as it was.")
                                         .arg(QLocale(QLocale::English).toString(OverlayModel::longestQuery),
                                              QLocale(QLocale::English).toString(length)),
                                     Notices::Tone::warning, 4);
    });
    m_pages = std::make_unique<OverlayPages>(state, model, m_services.images);
    // The bands take the pipeline by reference, so it has to exist by now.
    m_bands = std::make_unique<OverlayBands>(model, *m_pipeline, state);

    controller.keyHandler = [this](const OverlayKeyPress& key) { return m_keys.handle(key.chord, key.text); };
    controller.preparePanel = [this](QQmlEngine& engine) {
        rowImages::install(engine, m_services.images);
        // The services are set for the handles as a whole and not for one panel, so they can
        // outlast the engine passed in here. The picture callback therefore holds the engine
        // weakly and gives an empty image once it is gone.
        RowDragHandle::setServices({
            .images = m_services.images,
            .notices = m_services.notices,
            .startDrag = nullptr,
            .picture = [engine = QPointer<QQmlEngine>(&engine)](const RowDragHandle& handle) {
                return engine ? rowImages::picture(*engine, handle.row(), handle.index(), handle.width()) : QImage();
            },
        });
        // The map carries raw pointers while this object keeps ownership, so the panel must not
        // use them after it is destroyed.
        return QVariantMap{
            {QStringLiteral("overlayPages"), QVariant::fromValue(m_pages.get())},
            {QStringLiteral("overlayBands"), QVariant::fromValue(m_bands.get())},
            {QStringLiteral("overlayOperations"), QVariant::fromValue(this)},
        };
    };
}

OverlayOperations::~OverlayOperations()
{
    // The handles' services hold the notices, whose window must go while the application
    // object still exists, not with the statics at exit.
    RowDragHandle::setServices({});
}

void OverlayOperations::use(int index)
{
    // Goes to the pipeline first, which can come back to the row actions through the `activate`
    // callback given to it above.
    m_pipeline->use(index);
}

void OverlayOperations::selectFilter(int index)
{
    OverlayModel& model = m_controller.model();
    if (model.mode().page == OverlayModel::Mode::Page::filtering && index != model.filterSelection())
        model.moveSelection(index - model.filterSelection());
}

void OverlayOperations::dragStarted()
{
    m_controller.setDraggingOut(true);
}

void OverlayOperations::dragEnded(bool delivered)
{
    m_controller.draggingOutEnded(delivered);
}

// Takes the row itself, unlike the calls below that take an index, so it does not depend on the
// list still having that row in the same place.
void OverlayOperations::activate(const OverlayRow& row) { m_rowActions->activate(row); }
void OverlayOperations::togglePin(int index) { m_rowActions->togglePin(index); }
void OverlayOperations::remove(int index) { m_rowActions->remove(index); }
void OverlayOperations::beginEditing(int index) { m_rowActions->beginEditing(index); }
void OverlayOperations::commitEdit() { m_rowActions->commitEdit(); }
void OverlayOperations::showHistory(int index) { m_rowActions->showHistory(index); }
void OverlayOperations::useVersion(int index) { m_rowActions->useVersion(index); }
bool OverlayOperations::preview(int index) { return m_rowActions->preview(index); }
bool OverlayOperations::gather(int index) { return m_rowActions->gather(index); }
void OverlayOperations::redirect(int index) { m_rowActions->redirect(index); }
bool OverlayOperations::completeDestination(int index) { return m_pipeline->completeDestination(index); }
bool OverlayOperations::completeReference(int index) { return m_pipeline->completeReference(index); }
bool OverlayOperations::startShellEntry(int index) { return m_pipeline->startShellEntry(index); }
void OverlayOperations::insertReference(int index) { m_pipeline->insertReference(index); }
// Goes through the pipeline and not to the model's function of the same name, which takes a line
// of the filter menu.
bool OverlayOperations::chooseFilter(int index) { return m_pipeline->chooseFilter(index); }
bool OverlayOperations::isNamingEmptyDestination() const { return m_pipeline->isNamingEmptyDestination(); }
void OverlayOperations::runPipeline() { m_pipeline->run(); }
void OverlayOperations::hide(bool returningFocus) { m_controller.hide(returningFocus); }

void OverlayOperations::usePlain(const Entry& entry)
{
    // Read before hiding, so that whatever hiding changes in the controller cannot alter the
    // target. The overlay is gone and the focus handed back before the coordinator is asked to use
    // the entry.
    const std::optional<Workspace::Application> into = m_controller.previousApp();
    m_controller.hide(true);
    m_services.coordinator.use(entry, true, into);
}

void OverlayOperations::toggleRecording() { m_services.coordinator.toggleRecording(); }

void OverlayOperations::openPreferences()
{
    // Focus is not handed back here, as that could bring the previous application in front of the
    // preferences. The overlay hides even when no callback is set to show them.
    m_controller.hide(false);
    if (m_services.showPreferences)
        m_services.showPreferences();
}

void OverlayOperations::runBinding(const ShortcutBinding& binding)
{
    // The runner is optional; without one the binding does nothing.
    if (m_services.runner)
        m_services.runner->run(binding);
}

} // namespace qb
