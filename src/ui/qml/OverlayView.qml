import QtQuick
import QtQuick.Layouts
import Quillbarrow

// The overlay's frame: the themed background, the banners and the page of the model's mode.
// The controller makes it with its required properties; each page takes the ones it reads. The
// browse page's search field is named "searchField", the editor's text "draftField": focus
// follows the page to them.
Item {
    id: view

    required property OverlayModel overlayModel
    // The theme, banners, page and focus requests.
    required property OverlayFrame overlayFrame
    // The pages' words, the bands and what using a row does (none where a test drives no rows).
    required property OverlayPages overlayPages
    required property OverlayBands overlayBands
    required property OverlayOperations overlayOperations

    readonly property themeValues theme: overlayFrame.theme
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
            visible: view.overlayFrame.paused
            theme: view.theme
            tone: view.orange
            symbol: "pause"
            message: view.overlayFrame.pausedMessage
            hint: view.overlayFrame.pausedHint
            topRadius: view.theme.cornerRadius
        }

        OverlayBanner {
            objectName: "gatheringBanner"
            Layout.fillWidth: true
            visible: view.overlayFrame.gathering
            theme: view.theme
            tone: view.theme.accent
            symbol: "stack"
            message: view.overlayFrame.gatheringMessage
            hint: view.overlayFrame.gatheringHint
            topRadius: pausedBanner.visible ? 0 : view.theme.cornerRadius
        }

        Item {
            id: pages
            Layout.fillWidth: true
            Layout.fillHeight: true

            // Qt 6.4's qmllint calls this file's ids unqualified inside a delegate or
            // a component; they are bound here (ComponentBehavior: Bound from 6.5).
            // qmllint disable unqualified
            PageLoader {
                page: "browse"
                sourceComponent: BrowsePage {
                    theme: view.theme
                    overlayModel: view.overlayModel
                    overlayPages: view.overlayPages
                    overlayBands: view.overlayBands
                    overlayOperations: view.overlayOperations
                }
            }
            PageLoader {
                page: "filtering"
                sourceComponent: FilterMenuPage {
                    theme: view.theme
                    overlayModel: view.overlayModel
                    overlayPages: view.overlayPages
                    overlayBands: view.overlayBands
                    overlayOperations: view.overlayOperations
                }
            }
            PageLoader {
                page: "history"
                sourceComponent: VersionHistoryPage {
                    theme: view.theme
                    overlayModel: view.overlayModel
                    overlayPages: view.overlayPages
                    overlayBands: view.overlayBands
                }
            }
            PageLoader {
                page: "editing"
                sourceComponent: EditorPage {
                    theme: view.theme
                    overlayModel: view.overlayModel
                    overlayPages: view.overlayPages
                    overlayBands: view.overlayBands
                }
            }
            PageLoader {
                page: "previewing"
                sourceComponent: PreviewPage {
                    theme: view.theme
                    overlayPages: view.overlayPages
                    overlayBands: view.overlayBands
                }
            }
        }
    }

    // The page of the frame's `page` ("browse" is named "browsePage"), made while it shows.
    component PageLoader: Loader {
        required property string page
        objectName: page + "Page"
        anchors.fill: parent
        active: view.overlayFrame.page === page
        focus: active
    }
    // qmllint enable unqualified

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
        target: view.overlayFrame
        function onFocusQueryRequested() { view.focusNamed("searchField") }
        function onFocusDraftRequested() { view.focusNamed("draftField") }
        // No text field: the page itself takes the keyboard, whose keys the key handling reads.
        function onUnfocusRequested() { pages.forceActiveFocus() }
    }
}
