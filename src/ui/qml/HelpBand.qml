import QtQuick
import QtQuick.Controls
import Quillbarrow

// The highlighted action's help above the footer, once it has settled: the keyword and its
// title, then the help as Markdown, scrolling within 150 pixels. Fades in and out.
Rectangle {
    id: helpBand

    property themeValues theme
    // OverlayBands.help: {shown, name, description, blocks}.
    property var help: ({})

    readonly property color primaryInk: theme.primary
    readonly property bool shown: help.shown === true

    implicitWidth: 460
    implicitHeight: shown ? column.implicitHeight + 20 : 0
    visible: opacity > 0
    opacity: shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
    color: Qt.rgba(primaryInk.r, primaryInk.g, primaryInk.b, 0.05)

    Column {
        id: column
        x: 16
        y: 10
        width: helpBand.width - 32
        spacing: 6

        Row {
            width: parent.width
            spacing: 8
            Text {
                id: keyword
                objectName: "helpName"
                text: helpBand.help.name || ""
                textFormat: Text.PlainText
                font.family: "monospace"
                font.weight: Font.DemiBold
                font.pixelSize: helpBand.theme.bodySize
                color: helpBand.primaryInk
            }
            Text {
                objectName: "helpDescription"
                width: parent.width - keyword.width - 8
                text: helpBand.help.description || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: helpBand.theme.bodySize
                color: helpBand.theme.secondary
            }
        }

        Flickable {
            id: scroller
            objectName: "helpScroll"
            readonly property bool overflows: view.implicitHeight > 150
            width: parent.width
            height: Math.min(150, view.implicitHeight)
            contentWidth: width
            contentHeight: view.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {
                id: bar
                policy: scroller.overflows ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }
            MarkdownView {
                id: view
                objectName: "helpMarkdown"
                width: scroller.width - 4 - (scroller.overflows ? bar.width : 0)
                theme: helpBand.theme
                blocks: helpBand.help.blocks || []
            }
        }
    }
}
