import QtQuick
import Quillbarrow
import QtQuick.Controls
import QtQuick.Layouts

// The editor: what is being edited and that the old value stays behind it, then the draft in a
// monospaced field between 120 and 320 pixels high. Ctrl+Return saves and Escape cancels, both
// the controller's keys; Return breaks the line here.
Item {
    id: page

    required property themeValues theme
    required property OverlayModel overlayModel
    required property OverlayPages overlayPages
    required property OverlayBands overlayBands
    readonly property var editor: page.overlayPages.editor

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PageHeader {
            Layout.fillWidth: true
            theme: page.theme
            symbol: page.editor.symbol || ""
            title: page.editor.title || ""
            monospaced: page.editor.monospaced === true
            subtitle: page.editor.subtitle || ""
        }

        PageDivider { Layout.fillWidth: true; theme: page.theme }

        ScrollView {
            id: scroller
            objectName: "draftScroller"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(120, Math.min(320, draft.implicitHeight))
            Layout.minimumHeight: 120
            Layout.maximumHeight: 320
            clip: true

            TextArea {
                id: draft
                objectName: "draftField"
                text: page.overlayModel.draft
                onTextChanged: if (text !== page.overlayModel.draft) page.overlayModel.draft = text
                leftPadding: 12
                rightPadding: 12
                topPadding: 8
                bottomPadding: 8
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                font.family: "monospace"
                font.pixelSize: page.theme.editingSize
                color: page.theme.primary
                selectionColor: page.theme.accent
                background: null
            }
        }

        Item { Layout.fillHeight: true }

        FooterHints {
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            theme: page.theme
            hints: page.editor.hints || []
            shown: page.overlayBands.footerShown
        }
    }
}
