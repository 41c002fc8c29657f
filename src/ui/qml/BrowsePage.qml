import QtQuick
import Quillbarrow
import QtQuick.Controls
import QtQuick.Layouts

// The overlay's main page: the search bar with its ghost and kind chip, the pipeline band, the
// rows (or why there are none), the settled help of an action and the key hints. It only binds:
// keys are the controller's, using a row is `overlayOperations.use`.
Item {
    id: page

    readonly property var theme: overlayFrame.theme
    readonly property var metrics: theme.metrics || ({})
    readonly property color primaryInk: theme.primary || "black"

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The search bar.
        Item {
            Layout.fillWidth: true
            implicitHeight: Math.max(searchSymbol.implicitHeight, search.implicitHeight) + 20

            Text {
                id: searchSymbol
                objectName: "searchSymbol"
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                text: overlayPages.searchSymbol
                font.family: "Material Icons"
                font.pixelSize: page.metrics.icon || 18
                color: page.theme.secondary || "gray"
            }

            TextField {
                id: search
                objectName: "searchField"
                anchors.left: searchSymbol.right
                anchors.leftMargin: 6
                anchors.right: chip.visible ? chip.left : parent.right
                anchors.rightMargin: chip.visible ? 10 : 16
                anchors.verticalCenter: parent.verticalCenter
                text: overlayModel.query
                onTextEdited: overlayModel.query = text
                placeholderText: overlayPages.prompt
                placeholderTextColor: page.theme.tertiary || "gray"
                color: page.theme.primary || "black"
                selectionColor: page.theme.accent || "steelblue"
                font.pixelSize: page.metrics.query || 20
                font.weight: Font.Light
                background: null
                focus: true

                // The rest of an earlier command, greyed right after what is typed; it takes no clicks.
                Row {
                    objectName: "ghost"
                    visible: overlayPages.ghost !== ""
                    enabled: false
                    x: search.leftPadding
                    y: search.topPadding
                    height: search.height - search.topPadding - search.bottomPadding
                    clip: true
                    width: search.width - search.leftPadding - search.rightPadding
                    Text {
                        text: search.text
                        textFormat: Text.PlainText
                        font: search.font
                        color: "transparent"
                    }
                    Text {
                        objectName: "ghostText"
                        text: overlayPages.ghost
                        textFormat: Text.PlainText
                        font: search.font
                        color: page.theme.tertiary || "gray"
                    }
                }
            }

            // The kind filter in force; the menu is opened by the filter command's chord.
            Rectangle {
                id: chip
                objectName: "filterChip"
                visible: !!overlayPages.chip.title
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: chipRow.implicitWidth + 12
                height: chipRow.implicitHeight + 6
                radius: height / 2
                readonly property color accent: page.theme.accent || "steelblue"
                color: Qt.rgba(accent.r, accent.g, accent.b, 0.22)

                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 4
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: overlayPages.chip.symbol || ""
                        font.family: "Material Icons"
                        font.pixelSize: page.metrics.badge || 10
                        color: page.primaryInk
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: overlayPages.chip.title || ""
                        textFormat: Text.PlainText
                        font.pixelSize: page.metrics.badge || 10
                        font.weight: Font.Bold
                        color: page.primaryInk
                    }
                }

                HoverHandler { id: chipHover }
                ToolTip.visible: chipHover.hovered
                ToolTip.text: overlayPages.chip.tooltip || ""
                ToolTip.delay: 500
            }
        }

        PageDivider {
            Layout.fillWidth: true
            visible: overlayBands.bandShown
            theme: page.theme
        }
        PipelineBand {
            Layout.fillWidth: true
            visible: overlayBands.bandShown
            theme: page.theme
            band: overlayBands.band
            cutter: overlayBands
        }

        PageDivider { Layout.fillWidth: true; theme: page.theme }

        // The rows, or why there are none.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            EmptyMessage {
                anchors.fill: parent
                visible: overlayPages.rowCount === 0
                theme: page.theme
                message: overlayPages.pipeline ? overlayBands.emptyMessage : overlayPages.emptyMessage
            }

            CentredList {
                id: rows
                objectName: "rows"
                anchors.fill: parent
                anchors.margins: 8
                visible: overlayPages.rowCount > 0
                spacing: 2
                model: overlayModel.rows
                selection: overlayModel.selection
                firstKey: overlayPages.firstRowId

                delegate: Item {
                    id: rowItem
                    objectName: "row"
                    required property int index
                    required property var values
                    required property var payload
                    width: ListView.view.width
                    implicitHeight: content.implicitHeight
                    height: implicitHeight

                    RowContent {
                        id: content
                        anchors.left: parent.left
                        anchors.right: parent.right
                        theme: page.theme
                        row: rowItem.values
                        index: rowItem.index
                        selected: rowItem.index === overlayModel.selection
                    }
                    RowDragHandle {
                        anchors.fill: parent
                        payload: rowItem.payload
                        row: rowItem.values
                        index: rowItem.index
                        onPressed: overlayModel.selection = rowItem.index
                        onClicked: overlayOperations.use(rowItem.index)
                        onDragStarted: overlayOperations.dragStarted()
                        onDragEnded: function (delivered) { overlayOperations.dragEnded(delivered) }
                    }
                }
            }
        }

        PageDivider {
            Layout.fillWidth: true
            visible: help.visible
            opacity: help.opacity
            theme: page.theme
        }
        HelpBand {
            id: help
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            theme: page.theme
            help: overlayBands.help
        }

        FooterHints {
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            theme: page.theme
            hints: overlayBands.hints
            shown: overlayBands.footerShown
        }
    }
}
