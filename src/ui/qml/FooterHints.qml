import QtQuick
import Quillbarrow

// The footer of key hints: a chip with the key, then what it does, wrapping onto further lines
// (14 apart within a line, 4 between lines). Nothing at all when hints are off.
Item {
    id: footer

    property themeValues theme
    // [{key, label}] from OverlayBands.hints or previewHints.
    property var hints: []
    property bool shown: true

    readonly property color primaryInk: theme.primary

    visible: shown
    Accessible.role: Accessible.Grouping
    Accessible.name: "Keys"
    implicitWidth: 460
    implicitHeight: shown ? flow.implicitHeight + 16 : 0

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(footer.primaryInk.r, footer.primaryInk.g, footer.primaryInk.b, 0.04)
    }

    WrappingHStack {
        id: flow
        x: 14
        y: 8
        width: footer.width - 28
        spacing: 14
        lineSpacing: 4

        Repeater {
            model: footer.shown ? footer.hints : []

            // Qt 6.4's qmllint calls this file's ids unqualified inside a delegate or
            // a component; they are bound here (ComponentBehavior: Bound from 6.5).
            // qmllint disable unqualified
            Row {
                id: hint
                objectName: "hint"
                required property var modelData
                spacing: 4
                Accessible.role: Accessible.StaticText
                Accessible.name: hint.modelData.key + " " + hint.modelData.label
                Rectangle {
                    width: keyText.implicitWidth + 10
                    height: keyText.implicitHeight + 4
                    radius: 4
                    color: Qt.rgba(footer.primaryInk.r, footer.primaryInk.g, footer.primaryInk.b, 0.08)
                    Text {
                        id: keyText
                        objectName: "hintKey"
                        anchors.centerIn: parent
                        text: hint.modelData.key
                        textFormat: Text.PlainText
                        font.pixelSize: footer.theme.keySize
                        font.weight: Font.DemiBold
                        color: footer.primaryInk
                    }
                }
                Text {
                    objectName: "hintLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: hint.modelData.label
                    textFormat: Text.PlainText
                    font.pixelSize: footer.theme.keySize
                    color: footer.theme.secondary
                }
            }
            // qmllint enable unqualified
        }
    }
}
