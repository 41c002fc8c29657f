import QtQuick
import Quillbarrow

// The picture under the pointer while a row is dragged out: the row unselected on the control
// background with a faint outline, as tall as the row needs.
Item {
    id: picture

    property themeValues theme
    property var row: ({})
    property int index: 0

    implicitHeight: content.implicitHeight

    Rectangle {
        anchors.fill: parent
        radius: 7
        color: "#ffffff"
        border.width: 1
        border.color: Qt.rgba(0, 0, 0, 0.15)
    }
    RowContent {
        id: content
        width: parent.width
        theme: picture.theme
        row: picture.row
        index: picture.index
        selected: false
    }
}
