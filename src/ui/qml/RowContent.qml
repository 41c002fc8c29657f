import QtQuick
import Quillbarrow

// One row of the overlay as it is drawn: the index badge, the row's own lines by its layout,
// then the pin marker and the kind badge at the trailing edge, on the selection look when
// selected. Every text, count and symbol comes made in `row` (RowValues); user data is shown as
// plain text. Takes no clicks or keys, so the Appearance pane can draw it alone.
Item {
    id: rowContent
    objectName: "rowContent"

    // The values of ThemeValues.
    property themeValues theme
    // The values of RowValues: kind, layout ("text", "image", "files", "action", "variable"),
    // title and the layout's own texts, pinned, pinSymbol, pinTooltip, badge.
    property var row: ({})
    property int index: 0
    property bool selected: false

    readonly property real padding: theme.rowPadding

    implicitWidth: 400
    implicitHeight: Math.max(indexBadge.height, content.implicitHeight, trailing.implicitHeight) + 2 * padding

    SelectionBackground {
        anchors.fill: parent
        theme: rowContent.theme
        selected: rowContent.selected
    }

    IndexBadge {
        id: indexBadge
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        theme: rowContent.theme
        index: rowContent.index
        selected: rowContent.selected
    }

    Loader {
        id: content
        anchors.left: indexBadge.right
        anchors.leftMargin: 10
        anchors.right: trailing.left
        anchors.rightMargin: trailing.implicitWidth > 0 ? 10 : 0
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: {
            switch (rowContent.row.layout) {
            case "image": return imageRow
            case "files": return fileRow
            case "action": return actionRow
            case "variable": return variableRow
            default: return textRow
            }
        }
    }

    // Qt 6.4's qmllint calls this file's ids unqualified inside a delegate or
    // a component; they are bound here (ComponentBehavior: Bound from 6.5).
    // qmllint disable unqualified
    Component { id: textRow; TextRowDelegate { theme: rowContent.theme; row: rowContent.row } }
    Component { id: imageRow; ImageRowDelegate { theme: rowContent.theme; row: rowContent.row } }
    Component { id: fileRow; FileRowDelegate { theme: rowContent.theme; row: rowContent.row } }
    Component { id: actionRow; ActionRowDelegate { theme: rowContent.theme; row: rowContent.row } }
    Component { id: variableRow; VariableRowDelegate { theme: rowContent.theme; row: rowContent.row } }
    // qmllint enable unqualified

    Row {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        Symbol {
            objectName: "pinMarker"
            visible: !!rowContent.row.pinned
            anchors.verticalCenter: parent.verticalCenter
            theme: rowContent.theme
            text: rowContent.row.pinSymbol || ""
            tip: rowContent.row.pinTooltip || ""
        }

        KindBadge {
            visible: !!rowContent.row.badge
            anchors.verticalCenter: parent.verticalCenter
            theme: rowContent.theme
            text: rowContent.row.badge || ""
        }
    }
}
