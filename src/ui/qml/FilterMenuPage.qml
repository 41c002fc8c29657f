import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The kind menu: what it does and for which query, one line per kind with the number of rows it
// would leave, the highlighted line and the filter in force marked, and its two key hints. A
// click only moves the highlight; Return or a digit chooses (the controller's keys).
Item {
    id: page

    readonly property var theme: overlayFrame.theme
    readonly property var metrics: theme.metrics || ({})

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PageHeader {
            Layout.fillWidth: true
            theme: page.theme
            symbol: overlayPages.symbol("line.3.horizontal.decrease.circle")
            title: "Show only"
            subtitle: overlayPages.filterSubtitle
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
            model: overlayPages.filterLines

            delegate: Item {
                id: line
                objectName: "filterLine"
                required property int index
                required property var modelData
                readonly property bool selected: index === overlayModel.filterSelection
                readonly property real padding: page.metrics.rowPadding || 6

                width: ListView.view.width
                height: Math.max(badge.height, texts.implicitHeight) + 2 * padding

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
                    font.pixelSize: page.metrics.glyph || 14
                    color: page.theme.secondary || "gray"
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
                        font.pixelSize: page.metrics.rowTitle || 13
                        font.weight: Font.Medium
                        color: page.theme.primary || "black"
                    }
                    Text {
                        width: parent.width
                        text: line.modelData.description
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: page.metrics.rowMeta || 11
                        color: page.theme.secondary || "gray"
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
                        font.pixelSize: page.metrics.rowMeta || 11
                        color: line.modelData.none ? (page.theme.tertiary || "gray") : (page.theme.secondary || "gray")
                    }
                    Text {
                        objectName: "inForce"
                        visible: line.modelData.inForce === true
                        anchors.verticalCenter: parent.verticalCenter
                        text: line.modelData.checkmark
                        font.family: "Material Icons"
                        font.pixelSize: page.metrics.rowMeta || 11
                        font.weight: Font.Bold
                        color: page.theme.secondary || "gray"
                    }
                }

                TapHandler { onTapped: overlayOperations.selectFilter(line.index) }
            }
        }

        FooterHints {
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            theme: page.theme
            hints: overlayPages.filterHints
            shown: overlayBands.footerShown
        }
    }
}
