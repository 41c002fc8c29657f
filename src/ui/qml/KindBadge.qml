import QtQuick

// A capsule with a short upper-case word naming the kind of row ("ACTION", "LIST", "VAR", "NOW").
Rectangle {
    id: kindBadge
    objectName: "kindBadge"

    property var theme: ({})
    property string text: ""

    implicitWidth: word.implicitWidth + 10
    implicitHeight: word.implicitHeight + 4
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: theme.badgeFill || "transparent"
    border.width: 1
    border.color: theme.badgeRing || "transparent"

    Text {
        id: word
        anchors.centerIn: parent
        text: kindBadge.text
        textFormat: Text.PlainText
        font.pixelSize: (kindBadge.theme.metrics || {}).badge || 9
        font.weight: Font.Bold
        color: kindBadge.theme.badgeInk || "black"
    }
}
