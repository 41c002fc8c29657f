import QtQuick
import Quillbarrow
import QtQuick.Controls
import QtQuick.Layouts

// The kind menu: what it does and for which query, one line per kind with the number of rows it
// would leave, the highlighted line and the filter in force marked, and its two key hints. A
// click only moves the highlight; Return or a digit chooses (the controller's keys).
Item {
    id: page

    required property themeValues theme
    required property OverlayModel overlayModel
    required property OverlayPages overlayPages
    required property OverlayBands overlayBands
    required property OverlayOperations overlayOperations

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PageHeader {
            Layout.fillWidth: true
            theme: page.theme
            symbol: page.overlayPages.symbol("line.3.horizontal.decrease.circle")
            title: "Show only"
            subtitle: page.overlayPages.filterSubtitle
        }

        PageDivider { Layout.fillWidth: true; theme: page.theme }

        ListView {
            id: lines
            objectName: "filterLines"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 8
            clip: true
            spacing: 2
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            model: page.overlayPages.filterLines
            Accessible.role: Accessible.List
            Accessible.name: "Show only"

            // Qt 6.4's qmllint calls this file's ids unqualified inside a delegate or
            // a component; they are bound here (ComponentBehavior: Bound from 6.5).
            // qmllint disable unqualified
            delegate: Item {
                id: line
                objectName: "filterLine"
                required property int index
                required property var modelData
                readonly property bool selected: index === page.overlayModel.filterSelection
                readonly property real padding: page.theme.rowPadding

                width: ListView.view.width
                height: Math.max(badge.height, texts.implicitHeight) + 2 * padding

                // A line as a list item: its title, then what it does, its count and whether
                // it is the filter in force; the highlighted one is said to have the focus.
                Accessible.role: Accessible.ListItem
                Accessible.name: line.modelData.title
                Accessible.description: [line.modelData.description, line.modelData.countText || "",
                                         line.modelData.inForce === true ? "in force" : ""].filter(s => s !== "").join(", ")
                Accessible.selectable: true
                Accessible.selected: line.selected
                Accessible.focusable: true
                Accessible.focused: line.selected
                onSelectedChanged: if (line.selected) Spoken.focusMoved(line)

                SelectionBackground {
                    anchors.fill: parent
                    theme: page.theme
                    selected: line.selected
                }

                IndexBadge {
                    id: badge
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    theme: page.theme
                    index: line.index
                    selected: line.selected
                }

                Text {
                    id: symbol
                    anchors.left: badge.right
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    horizontalAlignment: Text.AlignHCenter
                    text: line.modelData.symbol
                    font.family: "Material Icons"
                    font.pixelSize: page.theme.glyphSize
                    color: page.theme.secondary
                }

                Column {
                    id: texts
                    anchors.left: symbol.right
                    anchors.leftMargin: 10
                    anchors.right: trailing.left
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        objectName: "lineTitle"
                        width: parent.width
                        text: line.modelData.title
                        textFormat: Text.PlainText
                        font.pixelSize: page.theme.rowTitleSize
                        font.weight: Font.Medium
                        color: page.theme.primary
                    }
                    Text {
                        width: parent.width
                        text: line.modelData.description
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: page.theme.rowMetaSize
                        color: page.theme.secondary
                    }
                }

                Row {
                    id: trailing
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    Text {
                        objectName: "count"
                        visible: line.modelData.countText !== undefined
                        anchors.verticalCenter: parent.verticalCenter
                        text: line.modelData.countText || ""
                        font.pixelSize: page.theme.rowMetaSize
                        color: line.modelData.none ? page.theme.tertiary : page.theme.secondary
                    }
                    Text {
                        objectName: "inForce"
                        visible: line.modelData.inForce === true
                        anchors.verticalCenter: parent.verticalCenter
                        text: line.modelData.checkmark
                        font.family: "Material Icons"
                        font.pixelSize: page.theme.rowMetaSize
                        font.weight: Font.Bold
                        color: page.theme.secondary
                    }
                }

                TapHandler { onTapped: page.overlayOperations.selectFilter(line.index) }
            }
            // qmllint enable unqualified
        }

        FooterHints {
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            theme: page.theme
            hints: page.overlayPages.filterHints
            shown: page.overlayBands.footerShown
        }
    }
}
