import QtQuick
import Quillbarrow

// A history entry holding text: its one-line preview, then its age, source application, what
// produced it, how many versions it has and its length.
Column {
    id: textRow

    property themeValues theme
    property var row: ({})

    spacing: 2

    Text {
        objectName: "title"
        width: parent.width
        text: textRow.row.title || ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: textRow.theme.rowTitleSize
        color: textRow.theme.primary
    }

    Row {
        objectName: "meta"
        spacing: 6
        width: parent.width
        clip: true

        MetaText {
            objectName: "age"
            theme: textRow.theme
            text: textRow.row.age || ""
        }
        SourceAppLabel {
            visible: !!textRow.row.appName
            theme: textRow.theme
            name: textRow.row.appName || ""
            icon: textRow.row.appIcon || ""
            tip: textRow.row.appTooltip || ""
        }
        SymbolLabel {
            objectName: "source"
            visible: !!textRow.row.source
            theme: textRow.theme
            symbol: textRow.row.sourceSymbol || ""
            text: textRow.row.source || ""
        }
        SymbolLabel {
            objectName: "versions"
            visible: !!textRow.row.versions
            theme: textRow.theme
            symbol: textRow.row.versionsSymbol || ""
            text: textRow.row.versions || ""
        }
        MetaText {
            objectName: "length"
            theme: textRow.theme
            text: textRow.row.length || ""
            color: textRow.theme.tertiary
        }
    }
}
