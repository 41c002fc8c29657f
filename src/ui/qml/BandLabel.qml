import QtQuick
import Quillbarrow

// A label of the pipeline band: its symbol, then the title, in one tone and size. Wraps over as
// many lines as it needs when asked, else stays on one line cut at the end.
Row {
    id: bandLabel

    property themeValues theme
    // {title, symbol, glyph, tone ("primary", "secondary", "warning", "error"), size ("body", "rowMeta")}
    property var label: ({})
    property bool wraps: false
    property real availableWidth: 400

    // What is drawn while the label given is not there (a list being rebuilt).
    readonly property var shown: label || ({})
    readonly property real pixelSize: shown.size === "rowMeta" ? theme.rowMetaSize : theme.bodySize
    readonly property color ink: shown.tone === "warning" ? theme.warningInk
                               : shown.tone === "error" ? theme.errorInk
                               : shown.tone === "primary" ? theme.primary
                               : theme.secondary

    spacing: 4

    Symbol {
        theme: bandLabel.theme
        text: bandLabel.shown.glyph || ""
        color: bandLabel.ink
        font.pixelSize: bandLabel.pixelSize + 1
    }

    Text {
        objectName: "labelTitle"
        width: bandLabel.wraps ? bandLabel.availableWidth - x : Math.min(implicitWidth, bandLabel.availableWidth - x)
        text: bandLabel.shown.title || ""
        textFormat: Text.PlainText
        wrapMode: bandLabel.wraps ? Text.Wrap : Text.NoWrap
        elide: bandLabel.wraps ? Text.ElideNone : Text.ElideRight
        maximumLineCount: bandLabel.wraps ? 1000 : 1
        font.pixelSize: bandLabel.pixelSize
        color: bandLabel.ink
    }
}
