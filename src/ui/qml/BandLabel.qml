import QtQuick

// A label of the overlay's bands: a symbol, then the title, in one tone. The symbol names are
// the band presenter's; each is drawn as a glyph of the text's own font and colour.
Row {
    id: bandLabel

    property var theme: ({})
    // {title, symbol, tone ("primary", "secondary", "warning", "error"), size ("body", "rowMeta")}
    property var label: ({})
    // Wrap the title over as many lines as it needs instead of cutting it at one.
    property bool wraps: false
    property real availableWidth: 400

    readonly property var metrics: theme.metrics || ({})
    readonly property real pixelSize: label.size === "rowMeta" ? (metrics.rowMeta || 11) : (metrics.body || 13)
    readonly property color ink: label.tone === "warning" ? (theme.warningInk || "orange")
                               : label.tone === "error" ? (theme.errorInk || "red")
                               : label.tone === "primary" ? (theme.primary || "black")
                               : (theme.secondary || "gray")
    readonly property var glyphs: ({
        "exclamationmark.triangle.fill": "\u26A0",
        "exclamationmark.circle": "!",
        "arrow.turn.down.right": "\u21B3",
        "questionmark.circle": "?",
        "line.3.horizontal.decrease": "\u2261",
        "list.bullet": "\u2630",
        "curlybraces": "{}",
        "play.circle": "\u25B6"
    })
    readonly property bool circled: (label.symbol || "").endsWith(".circle")

    spacing: 5

    Item {
        width: Math.max(glyph.implicitWidth, bandLabel.circled ? bandLabel.pixelSize : 0)
        height: title.lineCount > 0 ? Math.min(title.implicitHeight, bandLabel.pixelSize * 1.4) : bandLabel.pixelSize
        Rectangle {
            visible: bandLabel.circled
            anchors.centerIn: parent
            width: bandLabel.pixelSize * 0.95
            height: width
            radius: width / 2
            color: "transparent"
            border.width: 1.2
            border.color: bandLabel.ink
        }
        Text {
            id: glyph
            anchors.centerIn: parent
            text: bandLabel.glyphs[bandLabel.label.symbol] || ""
            textFormat: Text.PlainText
            font.pixelSize: bandLabel.circled ? bandLabel.pixelSize * 0.7 : bandLabel.pixelSize
            font.bold: bandLabel.circled
            color: bandLabel.ink
        }
    }

    Text {
        id: title
        objectName: "labelTitle"
        width: bandLabel.wraps ? bandLabel.availableWidth - x : Math.min(implicitWidth, bandLabel.availableWidth - x)
        text: bandLabel.label.title || ""
        textFormat: Text.PlainText
        wrapMode: bandLabel.wraps ? Text.Wrap : Text.NoWrap
        elide: bandLabel.wraps ? Text.ElideNone : Text.ElideRight
        maximumLineCount: bandLabel.wraps ? 1000 : 1
        font.pixelSize: bandLabel.pixelSize
        color: bandLabel.ink
    }
}
