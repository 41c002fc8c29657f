import QtQuick
import Quillbarrow
import QtQuick.Controls
import QtQuick.Layouts

// The overlay's main page: the search bar with its ghost and kind chip, the pipeline band, the
// rows (or why there are none), the settled help of an action and the key hints. It only binds:
// keys are the controller's, using a row is `overlayOperations.use`.
Item {
    id: page

    required property themeValues theme
    required property OverlayModel overlayModel
    required property OverlayPages overlayPages
    required property OverlayBands overlayBands
    required property OverlayOperations overlayOperations
    // The kind filter's chip: {title, symbol, tooltip}, empty without a filter.
    readonly property var chipValues: overlayPages.chip
    readonly property color primaryInk: theme.primary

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
                text: page.overlayPages.searchSymbol
                font.family: "Material Icons"
                font.pixelSize: page.theme.iconSize
                color: page.theme.secondary
            }

            TextField {
                id: search
                objectName: "searchField"
                anchors.left: searchSymbol.right
                anchors.leftMargin: 6
                anchors.right: chip.visible ? chip.left : parent.right
                anchors.rightMargin: chip.visible ? 10 : 16
                anchors.verticalCenter: parent.verticalCenter
                text: page.overlayModel.query
                // The field cuts nothing itself: a text over the query's limit is refused whole
                // (with a notice) and the field goes back to the query.
                maximumLength: 2147483647
                onTextEdited: {
                    if (!page.overlayModel.editQuery(text))
                        text = Qt.binding(() => page.overlayModel.query)
                }
                placeholderText: page.overlayPages.prompt
                placeholderTextColor: page.theme.tertiary
                color: page.theme.primary
                selectionColor: page.theme.accent
                font.pixelSize: page.theme.querySize
                // Light where the light face draws what is typed, and regular where it would
                // leave boxes (Hebrew in a light face that has no Hebrew).
                font.weight: TextFaces.weightFor(text, Font.Light)
                background: null
                focus: true
                Accessible.name: "Search"
                Accessible.description: page.overlayPages.prompt
                // The text comes from the model, where the keys put it: the change is said here.
                property string spokenText: ""
                onTextChanged: {
                    Spoken.textReplaced(search, spokenText, text)
                    spokenText = text
                }

                // The rest of an earlier command, greyed right after what is typed; it takes no clicks.
                Row {
                    objectName: "ghost"
                    visible: page.overlayPages.ghost !== ""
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
                        text: page.overlayPages.ghost
                        textFormat: Text.PlainText
                        font: search.font
                        color: page.theme.tertiary
                    }
                }
            }

            // The kind filter in force; the menu is opened by the filter command's chord.
            Rectangle {
                id: chip
                objectName: "filterChip"
                visible: !!page.chipValues.title
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: chipRow.implicitWidth + 12
                height: chipRow.implicitHeight + 6
                radius: height / 2
                readonly property color accent: page.theme.accent
                color: Qt.rgba(accent.r, accent.g, accent.b, 0.22)

                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 4
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.chipValues.symbol || ""
                        font.family: "Material Icons"
                        font.pixelSize: page.theme.badgeSize
                        color: page.primaryInk
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.chipValues.title || ""
                        textFormat: Text.PlainText
                        font.pixelSize: page.theme.badgeSize
                        font.weight: Font.Bold
                        color: page.primaryInk
                    }
                }

                HoverHandler { id: chipHover }
                ToolTip.visible: chipHover.hovered
                ToolTip.text: page.chipValues.tooltip || ""
                ToolTip.delay: 500
            }
        }

        PageDivider {
            Layout.fillWidth: true
            visible: page.overlayBands.bandShown
            theme: page.theme
        }
        PipelineBand {
            objectName: "pipelineBand"
            Layout.fillWidth: true
            visible: page.overlayBands.bandShown
            theme: page.theme
            band: page.overlayBands.band
            cutter: page.overlayBands
        }

        PageDivider { Layout.fillWidth: true; theme: page.theme }

        // The rows, or why there are none.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            EmptyMessage {
                anchors.fill: parent
                visible: page.overlayPages.rowCount === 0
                theme: page.theme
                message: page.overlayPages.pipeline ? page.overlayBands.emptyMessage : page.overlayPages.emptyMessage
            }

            CentredList {
                id: rows
                objectName: "rows"
                anchors.fill: parent
                anchors.margins: 8
                visible: page.overlayPages.rowCount > 0
                spacing: 2
                model: page.overlayModel.rows
                selection: page.overlayModel.selection
                firstKey: page.overlayPages.firstRowId
                Accessible.role: Accessible.List
                Accessible.name: "Results"

                // Qt 6.4's qmllint calls this file's ids unqualified inside a delegate or
                // a component; they are bound here (ComponentBehavior: Bound from 6.5).
                // qmllint disable unqualified
                delegate: Item {
                    id: rowItem
                    objectName: "row"
                    required property int index
                    required property var values
                    required property var payload
                    width: ListView.view.width
                    implicitHeight: content.implicitHeight
                    height: implicitHeight
                    readonly property bool selected: rowItem.index === page.overlayModel.selection

                    // What a screen reader says of the row; the keyboard stays in the search
                    // field, so the selected row is the one said to have the focus.
                    Accessible.role: Accessible.ListItem
                    Accessible.name: rowItem.values.spokenName || ""
                    Accessible.description: rowItem.values.spokenFacts || ""
                    Accessible.selectable: true
                    Accessible.selected: rowItem.selected
                    Accessible.focusable: true
                    Accessible.focused: rowItem.selected
                    // Said as the keys move the selection onto it, as a list says its current row.
                    onSelectedChanged: if (rowItem.selected) Spoken.focusMoved(rowItem)

                    RowContent {
                        id: content
                        anchors.left: parent.left
                        anchors.right: parent.right
                        theme: page.theme
                        row: rowItem.values
                        index: rowItem.index
                        selected: rowItem.selected
                    }
                    RowDragHandle {
                        anchors.fill: parent
                        payload: rowItem.payload
                        row: rowItem.values
                        index: rowItem.index
                        onPressed: page.overlayModel.selection = rowItem.index
                        onClicked: page.overlayOperations.use(rowItem.index)
                        onDragStarted: page.overlayOperations.dragStarted()
                        onDragEnded: function (delivered) { page.overlayOperations.dragEnded(delivered) }
                    }
                }
                // qmllint enable unqualified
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
            help: page.overlayBands.help
        }

        FooterHints {
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            theme: page.theme
            hints: page.overlayBands.hints
            shown: page.overlayBands.footerShown
        }
    }
}
