import QtQuick

// One row of the overlay as it is drawn: the index badge, the row's lines, and the kind badge
// at the trailing edge, on the selection look when selected. Takes no clicks or keys.
Item {
    id: rowContent

    // The values of ThemeValues.
    property var theme: ({})
    // The values of RowValues: kind ("item", "action", "variable"), title, age, app, length,
    // detail, badge, pinned, versions.
    property var row: ({})
    property int index: 0
    property bool selected: false

    readonly property var metrics: theme.metrics || ({})
    readonly property real padding: metrics.rowPadding || 6
    readonly property bool monospacedTitle: row.kind === "action" || row.kind === "variable"

    implicitHeight: Math.max(indexBadge.height, lines.implicitHeight) + 2 * padding
    implicitWidth: 400

    SelectionBackground {
        anchors.fill: parent
        theme: rowContent.theme
        selected: rowContent.selected
    }

    Rectangle {
        id: indexBadge
        objectName: "indexBadge"
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        width: rowContent.metrics.indexSide || 20
        height: width
        radius: 5
        color: rowContent.selected ? rowContent.theme.indexSelectedFill
                                   : (rowContent.index < 9 ? rowContent.theme.faintFill : "transparent")

        Text {
            anchors.centerIn: parent
            text: rowContent.index < 9 ? String(rowContent.index + 1) : "\u00B7"
            font.pixelSize: rowContent.metrics.index || 11
            font.weight: Font.DemiBold
            color: rowContent.selected && rowContent.theme.indexSelectedInk ? rowContent.theme.indexSelectedInk
                   : (rowContent.index < 9 ? rowContent.theme.primary : rowContent.theme.tertiary)
        }
    }

    Column {
        id: lines
        anchors.left: indexBadge.right
        anchors.leftMargin: 10
        anchors.right: trailing.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            objectName: "title"
            width: parent.width
            text: rowContent.row.title || ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: rowContent.metrics.rowTitle || 13
            font.family: rowContent.monospacedTitle ? "monospace" : Qt.application.font.family
            font.weight: rowContent.monospacedTitle ? Font.Medium : Font.Normal
            color: rowContent.theme.primary || "black"
        }

        Row {
            spacing: 6
            width: parent.width
            clip: true

            Text {
                objectName: "meta"
                text: rowContent.row.kind === "item" ? (rowContent.row.age || "") : (rowContent.row.detail || "")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                width: rowContent.row.kind === "item" ? implicitWidth : parent.width
                font.pixelSize: rowContent.metrics.rowMeta || 10
                color: rowContent.theme.secondary || "gray"
            }
            Text {
                visible: rowContent.row.kind === "item" && !!rowContent.row.app
                text: rowContent.row.app || ""
                textFormat: Text.PlainText
                font.pixelSize: rowContent.metrics.rowMeta || 10
                color: rowContent.theme.secondary || "gray"
            }
            Text {
                visible: (rowContent.row.versions || 0) >= 2
                text: "\u21BA " + (rowContent.row.versions || 0)
                font.pixelSize: rowContent.metrics.rowMeta || 10
                color: rowContent.theme.secondary || "gray"
            }
            Text {
                visible: rowContent.row.kind === "item"
                text: (rowContent.row.length || 0) + " chars"
                font.pixelSize: rowContent.metrics.rowMeta || 10
                color: rowContent.theme.tertiary || "gray"
            }
        }
    }

    Row {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        Text {
            visible: !!rowContent.row.pinned
            text: "\uD83D\uDCCC"
            font.pixelSize: rowContent.metrics.rowMeta || 10
            color: rowContent.theme.secondary || "gray"
        }

        Rectangle {
            objectName: "kindBadge"
            visible: !!rowContent.row.badge
            width: badgeText.implicitWidth + 10
            height: badgeText.implicitHeight + 4
            radius: height / 2
            color: rowContent.theme.badgeFill || "transparent"
            border.width: 1
            border.color: rowContent.theme.badgeRing || "transparent"

            Text {
                id: badgeText
                anchors.centerIn: parent
                text: rowContent.row.badge || ""
                textFormat: Text.PlainText
                font.pixelSize: rowContent.metrics.badge || 9
                font.weight: Font.Bold
                color: rowContent.theme.badgeInk || "black"
            }
        }
    }
}
