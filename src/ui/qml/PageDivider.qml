import QtQuick
import Quillbarrow

// The thin line between the parts of an overlay page.
Rectangle {
    property themeValues theme
    implicitWidth: 460
    implicitHeight: 1
    color: theme.divider
}
