import QtQuick
import QtQuick.Layouts

// The overlay's frame: the themed background, the banners and the page of the model's mode.
// Every page reads the context properties `overlayModel` (OverlayModel), `overlayFrame`
// (OverlayFrame: the theme, banners, page, measure) and `overlayController`. The browse page's
// search field is named "searchField", the editor's text "draftField": focus follows the page
// to them.
Item {
    id: view

    readonly property var theme: overlayFrame.theme
    // The system orange, in the theme's scheme.
    readonly property color orange: theme.dark ? "#FF9F0A" : "#FF9500"

    ThemeBackground {
        anchors.fill: parent
        theme: view.theme
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        OverlayBanner {
            id: pausedBanner
            objectName: "pausedBanner"
            Layout.fillWidth: true
            visible: overlayFrame.paused
            theme: view.theme
            tone: view.orange
            symbol: "pause"
            message: overlayFrame.pausedMessage
            hint: overlayFrame.pausedHint
            topRadius: view.theme.cornerRadius || 0
        }

        OverlayBanner {
            objectName: "gatheringBanner"
            Layout.fillWidth: true
            visible: overlayFrame.gathering
            theme: view.theme
            tone: view.theme.accent || "steelblue"
            symbol: "stack"
            message: overlayFrame.gatheringMessage
            hint: overlayFrame.gatheringHint
            topRadius: pausedBanner.visible ? 0 : (view.theme.cornerRadius || 0)
        }

        Item {
            id: pages
            Layout.fillWidth: true
            Layout.fillHeight: true

            Repeater {
                id: loaders
                model: ["browse", "filtering", "history", "editing", "previewing"]
                Loader {
                    objectName: modelData + "Page"
                    anchors.fill: parent
                    active: overlayFrame.page === modelData
                    source: active ? overlayFrame.pageSource(modelData) : ""
                    focus: active
                }
            }
        }
    }

    // The item named `name` inside the shown page.
    function findNamed(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        const children = item.children || []
        for (let i = 0; i < children.length; ++i) {
            const found = findNamed(children[i], name)
            if (found)
                return found
        }
        return null
    }

    function focusNamed(name) {
        const field = findNamed(pages, name)
        if (field)
            field.forceActiveFocus()
    }

    Connections {
        target: overlayFrame
        function onFocusQueryRequested() { view.focusNamed("searchField") }
        function onFocusDraftRequested() { view.focusNamed("draftField") }
        // No text field: the page itself takes the keyboard, whose keys the key handling reads.
        function onUnfocusRequested() { pages.forceActiveFocus() }
    }
}
