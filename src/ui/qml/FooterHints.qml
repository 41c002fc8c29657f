import QtQuick

// The footer of key hints: a chip with the key, then what it does, wrapping onto further lines
// (14 apart within a line, 4 between lines). Nothing at all when hints are off.
Item {
    id: footer

    property var theme: ({})
    // [{key, label}] from OverlayBands.hints or previewHints.
    property var hints: []
    property bool shown: true

    readonly property var metrics: theme.metrics || ({})
    readonly property color primaryInk: theme.primary || "black"
    property real flowHeight: 0

    visible: shown
    implicitWidth: 460
    implicitHeight: shown ? flowHeight + 16 : 0

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(footer.primaryInk.r, footer.primaryInk.g, footer.primaryInk.b, 0.04)
    }

    Item {
        id: flow
        x: 14
        y: 8
        width: footer.width - 28
        height: footer.flowHeight

        Repeater {
            id: chips
            model: footer.shown ? footer.hints : []
            onItemAdded: Qt.callLater(footer.relayout)
            onItemRemoved: Qt.callLater(footer.relayout)

            Row {
                objectName: "hint"
                spacing: 4
                Rectangle {
                    width: keyText.implicitWidth + 10
                    height: keyText.implicitHeight + 4
                    radius: 4
                    color: Qt.rgba(footer.primaryInk.r, footer.primaryInk.g, footer.primaryInk.b, 0.08)
                    Text {
                        id: keyText
                        objectName: "hintKey"
                        anchors.centerIn: parent
                        text: modelData.key
                        textFormat: Text.PlainText
                        font.pixelSize: footer.metrics.key || 10
                        font.weight: Font.DemiBold
                        color: footer.primaryInk
                    }
                }
                Text {
                    objectName: "hintLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.label
                    textFormat: Text.PlainText
                    font.pixelSize: footer.metrics.key || 10
                    color: footer.theme.secondary || "gray"
                }
            }
        }
    }

    onWidthChanged: relayout()
    onHintsChanged: Qt.callLater(relayout)

    function relayout() {
        let x = 0, y = 0, lineHeight = 0
        for (let i = 0; i < chips.count; ++i) {
            const chip = chips.itemAt(i)
            if (!chip)
                continue
            if (x > 0 && x + chip.implicitWidth > flow.width) {
                x = 0
                y += lineHeight + 4
                lineHeight = 0
            }
            chip.x = x
            chip.y = y
            x += chip.implicitWidth + 14
            lineHeight = Math.max(lineHeight, chip.implicitHeight)
        }
        flowHeight = y + lineHeight
    }
}
