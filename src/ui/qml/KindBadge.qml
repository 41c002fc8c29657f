import QtQuick
import Quillbarrow

// A capsule with a short upper-case word naming the kind of row ("ACTION", "LIST", "VAR", "NOW").
Rectangle {
    id: kindBadge
    objectName: "kindBadge"

    property themeValues theme
    property string text: ""

    implicitWidth: word.implicitWidth + 10
    implicitHeight: word.implicitHeight + 4
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: theme.badgeFill
    border.width: 1
    border.color: theme.badgeRing

    Text {
        id: word
        anchors.centerIn: parent
        text: kindBadge.text
        textFormat: Text.PlainText
        font.pixelSize: kindBadge.theme.badgeSize
        font.weight: Font.Bold
        color: kindBadge.theme.badgeInk
    }
}
