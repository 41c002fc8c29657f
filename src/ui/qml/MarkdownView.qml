import QtQuick
import Quillbarrow

// A short Markdown document drawn from the blocks C++ makes of it (OverlayBands.markdownBlocks):
// headings, paragraphs, lists, code, quotes and rules, every text selectable. The rich text is
// built and escaped in C++; nothing here reads markup of the user's own.
Column {
    id: markdown

    property themeValues theme
    property var blocks: []
    // Shown in the faintest style when there is no block; nothing when empty.
    property string placeholder: ""

    readonly property color primaryInk: theme.primary
    readonly property color linkInk: theme.accent

    spacing: 10

    Text {
        objectName: "placeholder"
        visible: markdown.blocks.length === 0 && markdown.placeholder.length > 0
        text: markdown.placeholder
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: markdown.theme.tertiary
    }

    // Qt 6.4's qmllint calls this file's ids unqualified inside a delegate or
    // a component (ComponentBehavior: Bound from 6.5), and each block's
    // component reads the `block` of the loader that makes it.
    // qmllint disable unqualified
    Repeater {
        model: markdown.blocks
        Loader {
            width: markdown.width
            readonly property var block: modelData
            sourceComponent: block.kind === "heading" ? heading
                           : block.kind === "paragraph" ? paragraph
                           : block.kind === "list" ? list
                           : block.kind === "code" ? code
                           : block.kind === "quote" ? quote : rule
        }
    }

    component RichLine: TextEdit {
        readOnly: true
        selectByMouse: true
        textFormat: TextEdit.RichText
        wrapMode: TextEdit.Wrap
        font.pixelSize: 12
        color: markdown.primaryInk
        selectionColor: markdown.theme.accent
        onLinkActivated: (link) => Qt.openUrlExternally(link)
    }

    Component {
        id: heading
        Item {
            implicitHeight: headingText.implicitHeight + 2
            RichLine {
                id: headingText
                objectName: "markdownHeading"
                y: 2
                width: parent.width
                text: block.html
                font.pixelSize: Math.round(block.size)
                font.weight: Font.DemiBold
            }
        }
    }

    Component {
        id: paragraph
        RichLine {
            objectName: "markdownParagraph"
            text: block.html
        }
    }

    Component {
        id: list
        Column {
            spacing: 4
            leftPadding: 4
            Repeater {
                model: block.items
                Row {
                    spacing: 6
                    Text {
                        id: marker
                        objectName: "markdownMarker"
                        text: block.markers[index]
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        // Qt 6.4's type description of Qt.application has no font.
                        font.family: block.numbered ? "monospace" : Qt.application.font.family // qmllint disable type
                        color: markdown.theme.secondary
                    }
                    RichLine {
                        objectName: "markdownItem"
                        width: markdown.width - 4 - marker.width - 6
                        text: modelData
                        // First baselines line up: both start at the same top with the same size.
                    }
                }
            }
        }
    }

    Component {
        id: code
        Rectangle {
            implicitHeight: codeScroll.height
            radius: 6
            color: Qt.rgba(markdown.primaryInk.r, markdown.primaryInk.g, markdown.primaryInk.b, 0.05)
            Flickable {
                id: codeScroll
                width: parent.width
                height: codeText.implicitHeight + 16
                contentWidth: codeText.implicitWidth + 16
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                TextEdit {
                    id: codeText
                    objectName: "markdownCode"
                    x: 8
                    y: 8
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    text: block.text
                    font.family: "monospace"
                    font.pixelSize: 11  // 11.5 in whole pixels: a monospaced face a shade under the text
                    color: markdown.primaryInk
                    selectionColor: markdown.theme.accent
                }
            }
        }
    }

    Component {
        id: quote
        Row {
            spacing: 8
            Rectangle {
                width: 3
                height: quoteText.implicitHeight
                color: Qt.rgba(markdown.primaryInk.r, markdown.primaryInk.g, markdown.primaryInk.b, 0.2)
            }
            RichLine {
                id: quoteText
                objectName: "markdownQuote"
                width: markdown.width - 11
                text: block.html
                color: markdown.theme.secondary
            }
        }
    }

    Component {
        id: rule
        Item {
            implicitHeight: 9
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                height: 1
                color: markdown.theme.divider
            }
        }
    }
    // qmllint enable unqualified
}
