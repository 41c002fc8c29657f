import QtQuick
import QtQuick.Controls
import Quillbarrow

// One symbol of the rows' glyph font, at the meta size in the secondary ink unless told
// otherwise; `tip` shows while the pointer rests on it.
Text {
    id: symbol

    property themeValues theme
    property string tip: ""

    font.family: "Material Icons"
    font.pixelSize: theme.rowMetaSize
    color: theme.secondary
    textFormat: Text.PlainText

    HoverHandler { id: hover; enabled: symbol.tip !== "" }
    ToolTip.visible: hover.hovered
    ToolTip.text: symbol.tip
    ToolTip.delay: 500
}
