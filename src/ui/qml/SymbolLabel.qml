import QtQuick
import Quillbarrow

// A symbol and a text side by side, as the meta lines label their counts and sources.
Row {
    id: label

    property themeValues theme
    property string symbol: ""
    property string text: ""
    property color color: theme.secondary

    spacing: 2

    Symbol {
        anchors.verticalCenter: parent.verticalCenter
        theme: label.theme
        text: label.symbol
        color: label.color
    }
    MetaText {
        anchors.verticalCenter: parent.verticalCenter
        theme: label.theme
        text: label.text
        color: label.color
    }
}
