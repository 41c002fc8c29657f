import QtQuick
import Quillbarrow

// One message in the middle of the space a page gives it, where a list or a text would be.
Item {
    id: empty

    property themeValues theme
    property string message: ""

    Text {
        objectName: "emptyMessage"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 32)
        text: empty.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 13
        color: empty.theme.secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
