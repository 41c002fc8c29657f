import QtQuick
import Quillbarrow
import QtQuick.Layouts

// The values an entry has held, newest first: each with its number for Ctrl+1–9, its value, how
// long ago and where it came from, the current one marked NOW. A click only highlights; Return
// and the digit chords use a version (the controller's keys).
Item {
    id: page

    required property themeValues theme
    required property OverlayModel overlayModel
    required property OverlayPages overlayPages
    required property OverlayBands overlayBands
    readonly property var history: page.overlayPages.history

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PageHeader {
            Layout.fillWidth: true
            theme: page.theme
            symbol: page.history.symbol || ""
            title: page.history.title || ""
            monospaced: page.history.monospaced === true
            subtitle: page.history.subtitle || ""
        }

        PageDivider { Layout.fillWidth: true; theme: page.theme }

        CentredList {
            id: versions
            objectName: "versions"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 8
            spacing: 2
            model: page.history.versions || []
            selection: page.overlayModel.versionSelection
            Accessible.role: Accessible.List
            Accessible.name: "Versions"

            // Qt 6.4's qmllint calls this file's ids unqualified inside a delegate or
            // a component; they are bound here (ComponentBehavior: Bound from 6.5).
            // qmllint disable unqualified
            delegate: Item {
                id: version
                objectName: "version"
                required property int index
                required property var modelData
                readonly property bool selected: index === page.overlayModel.versionSelection
                readonly property real padding: page.theme.rowPadding

                width: ListView.view.width
                height: Math.max(badge.height, lines.implicitHeight) + 2 * padding

                // A version as a list item: its value, then how long ago, where it came from and
                // whether it is the current one; the highlighted one is said to have the focus.
                Accessible.role: Accessible.ListItem
                Accessible.name: version.modelData.value
                Accessible.description: [version.modelData.age, version.modelData.origin || "",
                                         version.modelData.current === true ? "current" : ""].filter(s => s !== "").join(", ")
                Accessible.selectable: true
                Accessible.selected: version.selected
                Accessible.focusable: true
                Accessible.focused: version.selected
                onSelectedChanged: if (version.selected) Spoken.focusMoved(version)

                SelectionBackground {
                    anchors.fill: parent
                    theme: page.theme
                    selected: version.selected
                }

                IndexBadge {
                    id: badge
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    theme: page.theme
                    index: version.index
                    selected: version.selected
                }

                Column {
                    id: lines
                    anchors.left: badge.right
                    anchors.leftMargin: 10
                    anchors.right: now.visible ? now.left : parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2

                    Text {
                        objectName: "versionValue"
                        width: parent.width
                        text: version.modelData.value
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        maximumLineCount: 2
                        font.pixelSize: page.theme.rowTitleSize
                        color: page.theme.primary
                    }
                    Row {
                        spacing: 6
                        MetaText {
                            anchors.verticalCenter: parent.verticalCenter
                            theme: page.theme
                            text: version.modelData.age
                        }
                        SourceAppLabel {
                            visible: version.modelData.app !== undefined
                            anchors.verticalCenter: parent.verticalCenter
                            theme: page.theme
                            name: version.modelData.origin
                            icon: version.modelData.appIcon || ""
                        }
                        SymbolLabel {
                            objectName: "origin"
                            visible: version.modelData.app === undefined
                            anchors.verticalCenter: parent.verticalCenter
                            theme: page.theme
                            symbol: version.modelData.originSymbol
                            text: version.modelData.origin
                        }
                    }
                }

                KindBadge {
                    id: now
                    visible: version.modelData.current === true
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    theme: page.theme
                    text: "NOW"
                }

                TapHandler { onTapped: page.overlayModel.versionSelection = version.index }
            }
            // qmllint enable unqualified
        }

        FooterHints {
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            theme: page.theme
            hints: page.history.hints || []
            shown: page.overlayBands.footerShown
        }
    }
}
