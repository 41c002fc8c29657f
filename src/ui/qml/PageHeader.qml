import QtQuick
import Quillbarrow

// The head of an overlay page: its symbol, then a title over a one-line subtitle, padded 16
// at the sides and 14 above and below.
Item {
    id: header

    property themeValues theme
    // A character of the symbol font.
    property string symbol: ""
    property string title: ""
    property bool monospaced: false
    property string subtitle: ""

    Accessible.role: Accessible.Heading
    Accessible.name: header.title
    Accessible.description: header.subtitle

    implicitWidth: 460
    implicitHeight: Math.max(symbolText.implicitHeight, texts.implicitHeight) + 28

    Text {
        id: symbolText
        objectName: "headerSymbol"
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        text: header.symbol
        font.family: "Material Icons"
        font.pixelSize: header.theme.iconSize
        color: header.theme.secondary
    }

    Column {
        id: texts
        anchors.left: symbolText.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            objectName: "headerTitle"
            width: parent.width
            text: header.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: header.theme.headingSize
            // Regular where the light face would draw the title as boxes.
            // Qt 6.4's type description of Qt.application has no font.
            font.weight: TextFaces.weightFor(text, Font.Light, header.monospaced ? "monospace" : Qt.application.font.family) // qmllint disable type
            // Qt 6.4's type description of Qt.application has no font.
            font.family: header.monospaced ? "monospace" : Qt.application.font.family // qmllint disable type
            color: header.theme.primary
        }
        Text {
            objectName: "headerSubtitle"
            width: parent.width
            text: header.subtitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: header.theme.rowMetaSize
            color: header.theme.secondary
        }
    }
}
