import QtQuick
import Quillbarrow

// The highlighted row's background: the surface, the accent fill over it and the accent ring
// inside the edge, one rounded rectangle of radius 7. Draws nothing for a row not selected.
Item {
    id: selection

    // The values of ThemeValues: selectionSurface, selectionFill, selectionRing.
    property themeValues theme
    property bool selected: false
    visible: selected

    Rectangle {
        anchors.fill: parent
        radius: 7
        color: selection.theme.selectionSurface
    }

    Rectangle {
        anchors.fill: parent
        radius: 7
        color: selection.theme.selectionFill
    }

    Rectangle {
        anchors.fill: parent
        radius: 7
        color: "transparent"
        border.width: 1
        border.color: selection.theme.selectionRing
    }
}
