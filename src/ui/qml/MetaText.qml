import QtQuick
import Quillbarrow

// A text of a row's meta line: the meta size, one line, in the secondary ink unless told
// otherwise. Shows what it is given as plain text.
Text {
    property themeValues theme

    textFormat: Text.PlainText
    maximumLineCount: 1
    elide: Text.ElideRight
    font.pixelSize: theme.rowMetaSize
    color: theme.secondary
}
