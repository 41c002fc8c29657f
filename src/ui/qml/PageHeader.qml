import QtQuick

// The head of an overlay page: its symbol, then a title over a one-line subtitle, padded 16
// at the sides and 14 above and below.
Item {
    id: header

    property var theme: ({})
    // A character of the symbol font.
    property string symbol: ""
    property string title: ""
    property bool monospaced: false
    property string subtitle: ""

    readonly property var metrics: theme.metrics || ({})

    implicitWidth: 460
    implicitHeight: Math.max(symbolText.implicitHeight, texts.implicitHeight) + 28

    Text {
        id: symbolText
        objectName: "headerSymbol"
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        text: header.symbol
        font.family: "Material Icons"
        font.pixelSize: header.metrics.icon || 18
        color: header.theme.secondary || "gray"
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
            font.pixelSize: header.metrics.heading || 17
            font.weight: Font.Light
            font.family: header.monospaced ? "monospace" : Qt.application.font.family
            color: header.theme.primary || "black"
        }
        Text {
            objectName: "headerSubtitle"
            width: parent.width
            text: header.subtitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: header.metrics.rowMeta || 11
            color: header.theme.secondary || "gray"
        }
    }
}
