import QtQuick
import Quillbarrow

// An action: its keyword in monospace, then its description or what it does.
Column {
    id: actionRow

    property themeValues theme
    property var row: ({})

    spacing: 2

    Text {
        objectName: "title"
        width: parent.width
        text: actionRow.row.title || ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: actionRow.theme.rowTitleSize
        font.family: "monospace"
        font.weight: Font.Medium
        color: actionRow.theme.primary
    }
    MetaText {
        objectName: "detail"
        width: parent.width
        theme: actionRow.theme
        text: actionRow.row.detail || ""
    }
}
