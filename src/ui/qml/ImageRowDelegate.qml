import QtQuick
import Quillbarrow

// A history entry holding an image: its thumbnail (or the photo symbol when there is none),
// then its age, source application, type and size, and the text read in it.
Row {
    id: imageRow

    property themeValues theme
    property var row: ({})

    spacing: 10

    Item {
        objectName: "picture"
        anchors.verticalCenter: parent.verticalCenter
        width: 64
        height: 30

        Image {
            id: thumbnail
            objectName: "thumbnail"
            anchors.centerIn: parent
            width: Math.min(64, implicitWidth)
            height: Math.min(30, implicitHeight)
            fillMode: Image.PreserveAspectFit
            source: imageRow.row.thumbnail || ""
            sourceSize.width: 64
            sourceSize.height: 30
            visible: status === Image.Ready
            cache: false
        }
        Rectangle {
            visible: thumbnail.visible
            anchors.fill: thumbnail
            radius: 3
            color: "transparent"
            border.width: 1
            border.color: imageRow.theme.divider
        }
        Symbol {
            objectName: "placeholder"
            anchors.centerIn: parent
            visible: !thumbnail.visible
            theme: imageRow.theme
            text: imageRow.row.photoSymbol || ""
            font.pixelSize: 22
        }
    }

    Column {
        anchors.verticalCenter: parent.verticalCenter
        width: imageRow.width - 64 - imageRow.spacing
        spacing: 2

        Row {
            objectName: "meta"
            spacing: 6
            width: parent.width
            clip: true

            MetaText { theme: imageRow.theme; text: imageRow.row.age || "" }
            SourceAppLabel {
                visible: !!imageRow.row.appName
                theme: imageRow.theme
                name: imageRow.row.appName || ""
                icon: imageRow.row.appIcon || ""
                tip: imageRow.row.appTooltip || ""
            }
            MetaText { objectName: "title"; theme: imageRow.theme; text: imageRow.row.label || "" }
            MetaText {
                objectName: "bytes"
                theme: imageRow.theme
                text: imageRow.row.bytes || ""
                color: imageRow.theme.tertiary
            }
        }
        Text {
            objectName: "snippet"
            visible: !!imageRow.row.snippet
            width: parent.width
            text: imageRow.row.snippet || ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: imageRow.theme.bodySize
            color: imageRow.theme.primary
        }
    }
}
