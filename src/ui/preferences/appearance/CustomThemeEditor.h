#pragma once

#include "models/CustomTheme.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QToolButton;

namespace qb {

class AppearancePaneModel;

/// A required colour: a swatch that opens the colour dialog (no opacity) and the hexadecimal
/// text beside it, kept in step. Every change that makes a colour is written at once.
class ColorRow : public QWidget {
    Q_OBJECT
public:
    ColorRow(const QString& title, const HexColor& hex, QWidget* parent = nullptr);

    /// Shows a colour that changed elsewhere; the typed text stays when it names that colour.
    void setHex(const HexColor& hex);
    [[nodiscard]] const HexColor& hex() const { return m_hex; }
    [[nodiscard]] QLineEdit* field() const { return m_field; }
    [[nodiscard]] QToolButton* swatch() const { return m_swatch; }
    /// What choosing `color` in the dialog does: nothing for a colour with no sRGB form.
    void choose(const QColor& color);

    /// The colour to write for the typed text, or nothing when it names none or the same one.
    [[nodiscard]] static std::optional<HexColor> commit(const QString& typed, const HexColor& current);
    /// The text the field shows once the colour became `hex`.
    [[nodiscard]] static QString shownText(const QString& typed, const HexColor& hex);

Q_SIGNALS:
    void edited(const qb::HexColor& hex);

private:
    void paintSwatch();

    HexColor m_hex;
    QToolButton* m_swatch;
    QLineEdit* m_field;
};

/// A colour that may be off: a switch ("Accent: System accent" while off) over a colour row.
class OptionalColorRow : public QWidget {
    Q_OBJECT
public:
    OptionalColorRow(const QString& title, const QString& offLabel, const QString& fallback, const QString& help,
                     QWidget* parent = nullptr);

    void setHex(const std::optional<HexColor>& hex);
    [[nodiscard]] QCheckBox* toggle() const { return m_toggle; }
    [[nodiscard]] ColorRow* row() const { return m_row; }

Q_SIGNALS:
    void edited(const std::optional<qb::HexColor>& hex);

private:
    QString m_title;
    QString m_offLabel;
    HexColor m_fallback;
    QCheckBox* m_toggle;
    ColorRow* m_row = nullptr;
};

/// The three sections that edit one custom theme, written through the pane's model at once.
class CustomThemeEditor : public QObject {
    Q_OBJECT
public:
    static inline const QString tintFallback = QStringLiteral("#FAF8F4");
    static inline const QString accentFallback = QStringLiteral("#0A84FF");

    /// Adds the "Name", "Colour" and "Rows" sections to `sections` through `addSection`.
    CustomThemeEditor(AppearancePaneModel& model, const QUuid& id,
                      const std::function<QFormLayout*(const QString&)>& addSection, QObject* parent = nullptr);

    /// Shows the theme as the state has it now, without writing anything back.
    void refresh();

    [[nodiscard]] QLineEdit* nameField() const { return m_name; }
    [[nodiscard]] QComboBox* groundPicker() const { return m_ground; }
    [[nodiscard]] ColorRow* groundColorRow() const { return m_groundColor; }
    [[nodiscard]] OptionalColorRow* tintRow() const { return m_tint; }
    [[nodiscard]] OptionalColorRow* accentRow() const { return m_accent; }

private:
    void edit(const std::function<void(CustomTheme&)>& change);

    AppearancePaneModel& m_model;
    QUuid m_id;
    QLineEdit* m_name = nullptr;
    QComboBox* m_polarity = nullptr;
    QComboBox* m_ground = nullptr;
    ColorRow* m_groundColor = nullptr;
    QWidget* m_groundColorLabel = nullptr;
    OptionalColorRow* m_tint = nullptr;
    OptionalColorRow* m_accent = nullptr;
    QComboBox* m_selection = nullptr;
    QComboBox* m_badges = nullptr;
    QComboBox* m_scale = nullptr;
};

} // namespace qb
