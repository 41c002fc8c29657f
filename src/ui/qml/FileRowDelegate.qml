import QtQuick
import Quillbarrow

// A history entry holding copied files: the first file's icon, the names, then the age, source
// application, the number of files and how many of them have gone.
Row {
    id: fileRow

    property themeValues theme
    property var row: ({})

    readonly property color missingInk: "#e8830c"

    spacing: 8

    Image {
        objectName: "fileIcon"
        anchors.verticalCenter: parent.verticalCenter
        visible: !!fileRow.row.fileIcon
        width: 20
        height: 20
        sourceSize.width: 40
        sourceSize.height: 40
        source: fileRow.row.fileIcon || ""
        fillMode: Image.PreserveAspectFit
    }

    Column {
        anchors.verticalCenter: parent.verticalCenter
        width: fileRow.width - (fileRow.row.fileIcon ? 20 + fileRow.spacing : 0)
        spacing: 2

        Text {
            objectName: "title"
            width: parent.width
            text: fileRow.row.names || ""
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            maximumLineCount: 1
            font.pixelSize: fileRow.theme.rowTitleSize
            color: fileRow.theme.primary
        }
        Row {
            objectName: "meta"
            spacing: 6
            width: parent.width
            clip: true

            MetaText { theme: fileRow.theme; text: fileRow.row.age || "" }
            SourceAppLabel {
                visible: !!fileRow.row.appName
                theme: fileRow.theme
                name: fileRow.row.appName || ""
                icon: fileRow.row.appIcon || ""
                tip: fileRow.row.appTooltip || ""
            }
            MetaText { objectName: "count"; theme: fileRow.theme; text: fileRow.row.count || "" }
            SymbolLabel {
                objectName: "missing"
                visible: !!fileRow.row.missing
                theme: fileRow.theme
                symbol: fileRow.row.missingSymbol || ""
                text: fileRow.row.missing || ""
                color: fileRow.missingInk
            }
        }
    }
}
