import QtQuick
import Quillbarrow

// A panel's background as the theme draws it: the ground, the tint over it, clipped to the
// rounded outline, and a one-point border inside the edge. Blur has no counterpart here, so a
// translucent ground is its colour and the tint lies over the window.
Item {
    id: background

    // The values of ThemeValues: groundColor, tintColor, borderColor, cornerRadius.
    property themeValues theme
    // Nothing (a negative value) takes the theme's corner radius.
    property real cornerRadius: -1
    readonly property real radius: cornerRadius >= 0 ? cornerRadius : theme.cornerRadius

    Rectangle {
        anchors.fill: parent
        radius: background.radius
        color: background.theme.groundColor
    }

    Rectangle {
        anchors.fill: parent
        radius: background.radius
        color: background.theme.tintColor
        visible: color.a > 0
    }

    Rectangle {
        anchors.fill: parent
        radius: background.radius
        color: "transparent"
        border.width: 1
        border.color: background.theme.borderColor
    }
}
