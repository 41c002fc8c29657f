#pragma once

#include "import/ImportModel.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace qb {

class AppState;
class Notices;

/// Asks the user for files. The real one is a file dialog; tests give their own.
class ImportFileChooser {
public:
    virtual ~ImportFileChooser() = default;
    /// The chosen files, in order; nothing when the user cancels.
    [[nodiscard]] virtual QStringList chooseFiles(QWidget* parent) = 0;
};

/// The content of the import window: the sources with what each holds, the retention offer
/// and the buttons. It reports its outcome once through `finish`: nothing when the user
/// declines, the run's summary when an import ends.
class ImportView : public QWidget {
    Q_OBJECT
public:
    ImportView(ImportModel& model, std::shared_ptr<ImportFileChooser> files,
               std::function<void(std::optional<QString>)> finish, QWidget* parent = nullptr);

    /// A row's detail line: what its survey found, its failure, or that it is looking.
    [[nodiscard]] static QString detail(const ImportModel::Row& row);
    /// "Import 1,234 Items", or "Import" with nothing selected.
    [[nodiscard]] static QString importTitle(const ImportModel& model);

    [[nodiscard]] QPushButton* importButton() const { return m_import; }
    [[nodiscard]] QPushButton* addButton() const { return m_add; }
    [[nodiscard]] QPushButton* notNowButton() const { return m_notNow; }
    [[nodiscard]] QCheckBox* retentionBox() const { return m_retention; }

    void notNow();
    void startImport();

protected:
    void showEvent(QShowEvent* event) override;

private:
    /// One source's line and the controls in it that follow the model.
    struct SourceLine {
        QString id;
        QFrame* divider = nullptr; ///< none before the first line
        QWidget* line = nullptr;
        QCheckBox* tick = nullptr;
        QLabel* detail = nullptr;
        QProgressBar* busy = nullptr;
    };

    void refreshRows();
    [[nodiscard]] SourceLine makeLine(const QString& id, const QString& name, bool first);
    static void showRow(const SourceLine& line, const ImportModel::Row& row);
    void refreshFooter();
    /// The focus goes to the import button once it can be pressed, unless the user has moved
    /// it: the window opens before its surveys end, with nothing but "Add a File…" to focus.
    void focusImportWhenReady();

    ImportModel& m_model;
    std::shared_ptr<ImportFileChooser> m_files;
    std::function<void(std::optional<QString>)> m_finish;
    QVBoxLayout* m_rows = nullptr;
    std::vector<SourceLine> m_lines;
    QCheckBox* m_retention = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_notNow = nullptr;
    QPushButton* m_import = nullptr;
};

/// Owns the one import window: opens it, fronts it when it is open, and runs what was asked
/// to run once it closes.
class ImportController : public QObject {
    Q_OBJECT
public:
    [[nodiscard]] static ImportController& shared();

    /// Opens the window over the installed sources, or fronts the open one; `then` runs when
    /// the window closes (at once when it was open already).
    void show(AppState& state, std::function<void()> then = {});

    void setNotices(std::shared_ptr<Notices> notices) { m_notices = std::move(notices); }
    void setFileChooser(std::shared_ptr<ImportFileChooser> files) { m_files = std::move(files); }
    void setEnvironment(ImportEnvironment environment) { m_environment = std::move(environment); }

    [[nodiscard]] QDialog* window() const { return m_window; }
    [[nodiscard]] ImportView* view() const { return m_view; }

private:
    ImportController();
    void finish(const std::optional<QString>& summary);
    void windowClosed();

    QPointer<QDialog> m_window;
    QPointer<ImportView> m_view;
    std::function<void()> m_whenClosed;
    std::shared_ptr<Notices> m_notices;
    std::shared_ptr<ImportFileChooser> m_files;
    ImportEnvironment m_environment = ImportEnvironment::system();
};

} // namespace qb
