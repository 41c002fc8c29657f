import QtQuick

// An action: its keyword in monospace, then its description or what it does.
Column {
    id: actionRow

    property var theme: ({})
    property var row: ({})

    spacing: 2

    Text {
        objectName: "title"
        width: parent.width
        text: actionRow.row.title || ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: (actionRow.theme.metrics || {}).rowTitle || 13
        font.family: "monospace"
        font.weight: Font.Medium
        color: actionRow.theme.primary || "black"
    }
    MetaText {
        objectName: "detail"
        width: parent.width
        theme: actionRow.theme
        text: actionRow.row.detail || ""
    }
}
