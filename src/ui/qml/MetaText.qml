import QtQuick

// A text of a row's meta line: the meta size, one line, in the secondary ink unless told
// otherwise. Shows what it is given as plain text.
Text {
    property var theme: ({})

    textFormat: Text.PlainText
    maximumLineCount: 1
    elide: Text.ElideRight
    font.pixelSize: (theme.metrics || {}).rowMeta || 10
    color: theme.secondary || "gray"
}
