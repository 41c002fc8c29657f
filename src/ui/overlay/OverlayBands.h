#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

namespace qb {

class AppState;
class OverlayModel;
class OverlayPipeline;

/// What the browse page's bands and footer draw, worked out from the overlay model, the
/// pipeline preview and the state, and published for QML to bind: the pipeline band, the empty
/// message of a pipeline, the footer's key hints and the settled action help. Main thread only.
class OverlayBands : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made behind the overlay's controller")
    /// The pipeline band (PipelineBand.qml's `band`); empty while the query is no pipeline.
    Q_PROPERTY(QVariantMap band READ band NOTIFY changed)
    Q_PROPERTY(bool bandShown READ bandShown NOTIFY changed)
    /// The message in place of the rows when a pipeline query offers none.
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY changed)
    /// The browse page's hints, [{key, label}].
    Q_PROPERTY(QVariantList hints READ hints NOTIFY changed)
    Q_PROPERTY(bool footerShown READ footerShown NOTIFY changed)
    /// The settled help (HelpBand.qml's `help`): {shown, name, description, blocks}.
    Q_PROPERTY(QVariantMap help READ help NOTIFY changed)
    /// The faint fill behind code spans: the theme's primary colour at 7 %.
    Q_PROPERTY(QColor codeFill READ codeFill WRITE setCodeFill NOTIFY changed)

public:
    OverlayBands(OverlayModel& model, OverlayPipeline& pipeline, AppState& state, QObject* parent = nullptr);

    [[nodiscard]] const QVariantMap& band() const { return m_band; }
    [[nodiscard]] bool bandShown() const { return m_bandShown; }
    [[nodiscard]] const QString& emptyMessage() const { return m_emptyMessage; }
    [[nodiscard]] const QVariantList& hints() const { return m_hints; }
    [[nodiscard]] bool footerShown() const { return m_footerShown; }
    [[nodiscard]] const QVariantMap& help() const { return m_help; }
    [[nodiscard]] QColor codeFill() const { return m_codeFill; }
    void setCodeFill(const QColor& fill);

    /// The band's main line cut after `maxLines` lines as drawn in `font` within `width`.
    Q_INVOKABLE QString cutLines(const QString& text, const QFont& font, qreal width, int maxLines) const;
    /// The preview page's hints for the row at the index of the model's rows.
    Q_INVOKABLE QVariantList previewHints(int index) const;
    /// A Markdown source as MarkdownView.qml's blocks.
    Q_INVOKABLE QVariantList markdownBlocks(const QString& source) const;

Q_SIGNALS:
    void changed();

private:
    void refresh();

    OverlayModel& m_model;
    OverlayPipeline& m_pipeline;
    AppState& m_state;
    QColor m_codeFill{0, 0, 0, 18};

    QVariantMap m_band;
    bool m_bandShown = false;
    QString m_emptyMessage;
    QVariantList m_hints;
    bool m_footerShown = true;
    QVariantMap m_help;
};

} // namespace qb
