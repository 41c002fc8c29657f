import QtQuick
import Quillbarrow

// One notice: the glyph centred near the top, the text below it, on the theme's ground.
// The text arrives already broken into lines; this view only draws it.
Item {
    id: toast

    property string text
    property font labelFont
    property color textColor: "black"
    property color glyphColor: "black"
    property color groundColor: "transparent"
    property color tintColor: "transparent"
    property real lineHeight: 16
    property real labelWidth: 160
    property real labelHeight: 16

    // Said by a screen reader as it shows; the lines are one sentence to it.
    Accessible.role: Accessible.AlertMessage
    Accessible.name: toast.text.replace(/\n/g, " ")

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: toast.groundColor
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: toast.tintColor
        visible: toast.tintColor.a > 0
    }

    GlyphView {
        objectName: "glyph"
        x: Math.round((toast.width - width) / 2)
        y: 16
        width: 48
        height: 48
        color: toast.glyphColor
    }

    Text {
        objectName: "label"
        x: 20
        y: 16 + 48 + 10
        width: toast.labelWidth
        height: toast.labelHeight
        text: toast.text
        textFormat: Text.PlainText
        wrapMode: Text.NoWrap
        horizontalAlignment: Text.AlignHCenter
        lineHeightMode: Text.FixedHeight
        lineHeight: toast.lineHeight
        font: toast.labelFont
        color: toast.textColor
    }
}
