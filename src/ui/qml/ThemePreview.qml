import QtQuick
import Quillbarrow

// A still likeness of the overlay in one theme: the search bar, three sample rows with the
// first highlighted, and the key hints, on the theme's background within its corner radius.
Item {
    id: preview

    property themeValues theme
    property var rows: []

    implicitHeight: column.implicitHeight
    implicitWidth: 460

    ThemeBackground {
        anchors.fill: parent
        theme: preview.theme
    }

    Column {
        id: column
        width: parent.width

        Item {
            width: parent.width
            height: Math.max(icon.height, placeholder.implicitHeight) + 28
            // A clipboard: the board, and the clip over its top edge.
            Item {
                id: icon
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: (preview.theme.iconSize) * 0.8
                height: preview.theme.iconSize
                Rectangle {
                    anchors.fill: parent
                    anchors.topMargin: parent.height * 0.1
                    radius: 2
                    color: "transparent"
                    border.width: 1.5
                    border.color: preview.theme.secondary
                }
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: parent.width * 0.5
                    height: parent.height * 0.22
                    radius: 1
                    color: preview.theme.secondary
                }
            }
            Text {
                id: placeholder
                objectName: "placeholder"
                anchors.left: icon.right
                anchors.leftMargin: 10
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "Search clipboard history, actions and variables\u2026"
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: preview.theme.querySize
                font.weight: Font.Light
                color: preview.theme.tertiary
            }
        }

        Rectangle { width: parent.width; height: 1; color: preview.theme.divider }

        Item {
            width: parent.width
            height: rowStack.implicitHeight + 16
            Column {
                id: rowStack
                x: 8
                y: 8
                width: parent.width - 16
                spacing: 2
                Repeater {
                    model: preview.rows
                    // Qt 6.4's qmllint calls this file's ids unqualified inside a delegate or
                    // a component; they are bound here (ComponentBehavior: Bound from 6.5).
                    // qmllint disable unqualified
                    RowContent {
                        required property var modelData
                        required index
                        width: rowStack.width
                        theme: preview.theme
                        row: modelData
                        selected: index === 0
                    }
                    // qmllint enable unqualified
                }
            }
        }

        Rectangle { width: parent.width; height: 1; color: preview.theme.divider }

        // The footer's wash is rounded at the bottom only, within the panel's outline: a strip
        // squares off its top corners, drawn as one layer so the two do not add up.
        Item {
            width: parent.width
            height: hints.implicitHeight + 16
            Item {
                anchors.fill: parent
                opacity: 0.04
                layer.enabled: true
                Rectangle {
                    anchors.fill: parent
                    radius: preview.theme.cornerRadius
                    color: preview.theme.primary
                }
                Rectangle {
                    width: parent.width
                    height: Math.min(parent.height, preview.theme.cornerRadius)
                    color: preview.theme.primary
                }
            }
            Row {
                id: hints
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 14
                Repeater {
                    model: [["Ctrl 1\u20139 / \u21A9", "use"], ["\u21E5", "shell"], ["esc", "close"]]
                    // Qt 6.4's qmllint calls this file's ids unqualified inside a delegate or
                    // a component; they are bound here (ComponentBehavior: Bound from 6.5).
                    // qmllint disable unqualified
                    Row {
                        id: hint
                        required property var modelData
                        spacing: 4
                        Rectangle {
                            width: keyText.implicitWidth + 10
                            height: keyText.implicitHeight + 4
                            radius: 4
                            color: preview.theme.keyFill
                            Text {
                                id: keyText
                                objectName: "hintKey"
                                anchors.centerIn: parent
                                text: hint.modelData[0]
                                font.pixelSize: preview.theme.keySize
                                font.weight: Font.DemiBold
                                color: preview.theme.primary
                            }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: hint.modelData[1]
                            font.pixelSize: preview.theme.keySize
                            color: preview.theme.secondary
                        }
                    }
                    // qmllint enable unqualified
                }
            }
        }
    }
}
