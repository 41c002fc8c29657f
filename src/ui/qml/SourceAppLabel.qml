import QtQuick
import QtQuick.Controls
import Quillbarrow

// The application a copy came from: its icon when it has one, and its name.
Row {
    id: label
    objectName: "sourceAppLabel"

    property themeValues theme
    property string name: ""
    // "image://appicon/…", or empty when there is no icon.
    property string icon: ""
    property string tip: ""

    spacing: 3

    Image {
        visible: label.icon !== ""
        anchors.verticalCenter: parent.verticalCenter
        width: 11
        height: 11
        sourceSize.width: 22
        sourceSize.height: 22
        source: label.icon
        fillMode: Image.PreserveAspectFit
    }
    MetaText {
        anchors.verticalCenter: parent.verticalCenter
        theme: label.theme
        text: label.name
    }

    HoverHandler { id: hover; enabled: label.tip !== "" }
    ToolTip.visible: hover.hovered
    ToolTip.text: label.tip
    ToolTip.delay: 500
}
