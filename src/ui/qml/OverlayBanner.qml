import QtQuick
import Quillbarrow

// A status line across the top of the overlay: a symbol, the message at the left, the hint
// at the right, in one colour on that colour at 12 % strength.
Item {
    id: banner

    property themeValues theme
    property color tone: "orange"
    // "pause" (a filled circle with two bars) or "stack" (three stacked sheets).
    property string symbol: "pause"
    property string message: ""
    property string hint: ""
    // The panel's corner radius, when the banner is the topmost thing in the panel.
    property real topRadius: 0


    implicitHeight: Math.max(symbolItem.height, messageText.implicitHeight) + 14
    implicitWidth: 400

    // The wash, rounded at the top only when the banner meets the panel's outline.
    Item {
        anchors.fill: parent
        opacity: 0.12
        layer.enabled: banner.topRadius > 0
        Rectangle {
            anchors.fill: parent
            radius: banner.topRadius
            color: banner.tone
        }
        Rectangle {
            visible: banner.topRadius > 0
            y: Math.min(parent.height, banner.topRadius)
            width: parent.width
            height: Math.max(0, parent.height - banner.topRadius)
            color: banner.tone
        }
    }

    Row {
        id: leading
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        Item {
            id: symbolItem
            width: messageText.font.pixelSize + 2
            height: width
            anchors.verticalCenter: parent.verticalCenter

            Rectangle {
                visible: banner.symbol === "pause"
                anchors.fill: parent
                radius: width / 2
                color: banner.tone
                Row {
                    anchors.centerIn: parent
                    spacing: parent.width * 0.14
                    Repeater {
                        model: 2
                        // Qt 6.4's qmllint calls this file's ids unqualified inside a delegate or
                        // a component; they are bound here (ComponentBehavior: Bound from 6.5).
                        // qmllint disable unqualified
                        Rectangle {
                            width: symbolItem.width * 0.13
                            height: symbolItem.height * 0.42
                            radius: 1
                            color: banner.theme.dark ? "black" : "white"
                        }
                        // qmllint enable unqualified
                    }
                }
            }

            Repeater {
                model: banner.symbol === "stack" ? 3 : 0
                // Qt 6.4's qmllint calls this file's ids unqualified inside a delegate or
                // a component; they are bound here (ComponentBehavior: Bound from 6.5).
                // qmllint disable unqualified
                Rectangle {
                    required property int index
                    x: symbolItem.width * 0.1
                    y: symbolItem.height * (0.52 - index * 0.2)
                    width: symbolItem.width * 0.8
                    height: symbolItem.height * 0.34
                    radius: 2
                    color: banner.tone
                    opacity: 1 - index * 0.3
                    border.width: 1
                    border.color: banner.theme.dark ? "black" : "white"
                }
                // qmllint enable unqualified
            }
        }

        Text {
            id: messageText
            objectName: "bannerMessage"
            text: banner.message
            color: banner.tone
            font.pixelSize: banner.theme.bodySize
            font.weight: Font.Medium
            elide: Text.ElideRight
            width: Math.min(implicitWidth, banner.width - 28 - symbolItem.width - 6 - hintText.implicitWidth - 12)
        }
    }

    Text {
        id: hintText
        objectName: "bannerHint"
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        text: banner.hint
        color: Qt.rgba(banner.tone.r, banner.tone.g, banner.tone.b, 0.6)
        font.pixelSize: banner.theme.bodySize
        font.weight: Font.Medium
    }
}
