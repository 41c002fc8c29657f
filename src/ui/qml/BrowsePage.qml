import QtQuick
import QtQuick.Controls

// A plain browse page: the search field over the rows.
Item {
    id: page

    readonly property var theme: overlayFrame.theme
    readonly property var metrics: theme.metrics || ({})

    TextField {
        id: search
        objectName: "searchField"
        x: 16
        y: 10
        width: parent.width - 32
        text: overlayModel.query
        onTextEdited: overlayModel.query = text
        placeholderText: "Search clipboard history, actions and variables\u2026"
        placeholderTextColor: page.theme.tertiary || "gray"
        color: page.theme.primary || "black"
        font.pixelSize: page.metrics.query || 20
        font.weight: Font.Light
        background: null
    }

    Rectangle {
        id: divider
        anchors.top: search.bottom
        anchors.topMargin: 8
        width: parent.width
        height: 1
        color: page.theme.divider || "gray"
    }

    ListView {
        objectName: "rows"
        anchors.top: divider.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 8
        clip: true
        spacing: 2
        model: overlayModel.rows
        delegate: RowContent {
            width: ListView.view.width
            theme: page.theme
            row: overlayFrame.rowValues(model.index)
            index: model.index
            selected: model.index === overlayModel.selection
        }
    }
}
