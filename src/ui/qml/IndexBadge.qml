import QtQuick
import Quillbarrow

// The row's number for the digit chords: 1 to 9 for the first nine rows, a middle dot after,
// in a rounded square; the selected row's badge takes the accent.
Rectangle {
    id: badge
    objectName: "indexBadge"

    property themeValues theme
    property int index: 0
    property bool selected: false

    // The ink of the number.
    readonly property color ink: selected && theme.indexSelectedInk.valid ? theme.indexSelectedInk
                                 : (index < 9 ? theme.primary : theme.tertiary)

    width: theme.indexSide
    height: width
    radius: 5
    color: selected ? theme.indexSelectedFill
                    : (index < 9 ? theme.faintFill : "transparent")

    Text {
        objectName: "indexText"
        anchors.centerIn: parent
        text: badge.index < 9 ? String(badge.index + 1) : "\u00B7"
        font.pixelSize: badge.theme.indexSize
        font.weight: Font.DemiBold
        color: badge.ink
    }
}
