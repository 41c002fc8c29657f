import QtQuick
import Quillbarrow

// A variable: its token in monospace, then its value (masked for a secret), the number of items
// of a list and how many versions it has.
Column {
    id: variableRow

    property themeValues theme
    property var row: ({})

    spacing: 2

    Text {
        objectName: "title"
        width: parent.width
        text: variableRow.row.title || ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: variableRow.theme.rowTitleSize
        font.family: "monospace"
        font.weight: Font.Medium
        color: variableRow.theme.primary
    }
    Row {
        objectName: "meta"
        spacing: 6
        width: parent.width
        clip: true

        MetaText {
            objectName: "detail"
            width: Math.min(implicitWidth, parent.width - (listLabel.visible ? listLabel.width + 6 : 0)
                            - (versionsLabel.visible ? versionsLabel.width + 6 : 0))
            theme: variableRow.theme
            text: variableRow.row.detail || ""
        }
        SymbolLabel {
            id: listLabel
            objectName: "listCount"
            visible: !!variableRow.row.listCount
            theme: variableRow.theme
            symbol: variableRow.row.listSymbol || ""
            text: variableRow.row.listCount || ""
        }
        SymbolLabel {
            id: versionsLabel
            objectName: "versions"
            visible: !!variableRow.row.versions
            theme: variableRow.theme
            symbol: variableRow.row.versionsSymbol || ""
            text: variableRow.row.versions || ""
        }
    }
}
