import QtQuick
import QtQuick.Controls

// A list that keeps its selected row in the middle: a new selection scrolls there in 0.12 s,
// easing out; a new first row (the list was rebuilt) puts the selection there at once. Neither
// happens as the list first shows, and a selection outside the rows scrolls nothing.
ListView {
    id: list

    // The highlighted row, from 0.
    property int selection: -1
    // Whatever names the first row; a change means the rows were rebuilt.
    property string firstKey: ""

    property bool settled: false
    readonly property alias gliding: glide.running

    clip: true
    boundsBehavior: Flickable.StopAtBounds
    highlightFollowsCurrentItem: false
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    function holds(index) {
        return index >= 0 && index < count
    }

    // Where contentY puts the row at the index in the middle, within the list's bounds.
    function centredY(index) {
        const from = contentY
        positionViewAtIndex(index, ListView.Center)
        const to = contentY
        contentY = from
        return to
    }

    NumberAnimation {
        id: glide
        target: list
        property: "contentY"
        duration: 120
        easing.type: Easing.OutQuad
    }

    onSelectionChanged: {
        if (!settled || !holds(selection))
            return
        glide.stop()
        glide.to = centredY(selection)
        glide.start()
    }

    onFirstKeyChanged: {
        if (!settled)
            return
        // After the list has taken its new rows.
        // Qt 6.4's type description has Qt.callLater as a value, not a method.
        Qt.callLater(function () { // qmllint disable type
            if (!list.holds(list.selection))
                return
            glide.stop()
            list.positionViewAtIndex(list.selection, ListView.Center)
        })
    }

    // Qt 6.4's type description has Qt.callLater as a value, not a method.
    Component.onCompleted: Qt.callLater(function () { list.settled = true }) // qmllint disable type
}
