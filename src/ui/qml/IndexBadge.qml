import QtQuick

// The row's number for the digit chords: 1 to 9 for the first nine rows, a middle dot after,
// in a rounded square; the selected row's badge takes the accent.
Rectangle {
    id: badge
    objectName: "indexBadge"

    property var theme: ({})
    property int index: 0
    property bool selected: false

    readonly property var metrics: theme.metrics || ({})
    // The ink of the number.
    readonly property color ink: selected && theme.indexSelectedInk ? theme.indexSelectedInk
                                 : (index < 9 ? (theme.primary || "black") : (theme.tertiary || "gray"))

    width: metrics.indexSide || 20
    height: width
    radius: 5
    color: selected ? (theme.indexSelectedFill || "transparent")
                    : (index < 9 ? (theme.faintFill || "transparent") : "transparent")

    Text {
        objectName: "indexText"
        anchors.centerIn: parent
        text: badge.index < 9 ? String(badge.index + 1) : "\u00B7"
        font.pixelSize: badge.metrics.index || 11
        font.weight: Font.DemiBold
        color: badge.ink
    }
}
