import QtQuick
import Quillbarrow
import QtQuick.Controls
import QtQuick.Layouts

// One row in full: its heading and facts, then the picture of an image, the help of an action,
// or the text itself, read-only and selectable, holding the keyboard so the arrows scroll it; of
// a text too long to lay out whole, its start and a line saying how much is left out.
Item {
    id: page

    required property themeValues theme
    required property OverlayPages overlayPages
    required property OverlayBands overlayBands
    readonly property var preview: page.overlayPages.preview
    readonly property string body: preview.body || ""

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PageHeader {
            Layout.fillWidth: true
            theme: page.theme
            symbol: page.preview.symbol || ""
            title: page.preview.heading || ""
            monospaced: page.preview.monospaced === true
            subtitle: page.preview.facts || ""
        }

        PageDivider { Layout.fillWidth: true; theme: page.theme }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            EmptyMessage {
                anchors.fill: parent
                visible: page.body === "message"
                theme: page.theme
                message: page.preview.message || ""
            }

            // Never drawn larger than the thumbnail, which is never larger than 720 × 340.
            Image {
                objectName: "picture"
                visible: page.body === "picture"
                anchors.centerIn: parent
                width: Math.min(page.preview.imageWidth || 0, parent.width - 24)
                height: Math.min(page.preview.imageHeight || 0, parent.height - 24)
                sourceSize.width: 720
                sourceSize.height: 340
                source: page.body === "picture" ? page.preview.image : ""
                fillMode: Image.PreserveAspectFit
                asynchronous: false
            }

            ScrollView {
                id: helpScroller
                visible: page.body === "help"
                anchors.fill: parent
                clip: true
                contentWidth: availableWidth
                MarkdownView {
                    objectName: "help"
                    x: 16
                    y: 12
                    width: helpScroller.availableWidth - 32
                    theme: page.theme
                    blocks: page.body === "help" ? page.overlayBands.markdownBlocks(page.preview.help) : []
                }
            }

            ScrollView {
                id: reader
                visible: page.body === "text"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: cut.visible ? cut.top : parent.bottom
                clip: true

                TextArea {
                    id: reading
                    objectName: "readingView"
                    readOnly: true
                    selectByMouse: true
                    selectByKeyboard: true
                    persistentSelection: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 10
                    bottomPadding: 10
                    text: page.preview.text || ""
                    font.family: "monospace"
                    font.pixelSize: page.theme.readingSize
                    color: page.theme.primary
                    selectionColor: page.theme.accent
                    background: null
                }
            }

            // Under the start of a text too long to lay out whole: how much is left out.
            MetaText {
                id: cut
                objectName: "readingCut"
                visible: page.body === "text" && text !== ""
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                leftPadding: 12
                rightPadding: 12
                bottomPadding: 6
                theme: page.theme
                text: page.preview.more || ""
            }
        }

        FooterHints {
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            theme: page.theme
            hints: page.preview.hints || []
            shown: page.overlayBands.footerShown
        }
    }

    // The reading view takes the keyboard once it is in the window.
    // Qt 6.4's type description has Qt.callLater as a value, not a method.
    Component.onCompleted: Qt.callLater(function () { // qmllint disable type
        if (page.body === "text")
            reading.forceActiveFocus()
    })
}
