import QtQuick
import QtTest
import Quillbarrow

// The overlay's lists keep the selected row in the middle of what shows.
Item {
    id: root
    width: 300
    height: 200

    ListModel {
        id: rows
        Component.onCompleted: {
            for (let i = 0; i < 40; ++i)
                append({label: "row " + i})
        }
    }

    CentredList {
        id: list
        anchors.fill: parent
        model: rows
        selection: 0
        delegate: Rectangle {
            width: ListView.view.width
            height: 30
            color: index === list.selection ? "lightsteelblue" : "white"
            Text { text: label }
        }
    }

    TestCase {
        name: "CentredList"
        when: windowShown

        // The middle of row 20 (600 + 15) in the middle of 200 points.
        readonly property real middleOf20: 20 * 30 + 15 - 100

        function init() {
            // A warning from the program's own QML fails the test that caused it.
            failOnWarning(/qrc:\//)
            tryCompare(list, "settled", true)
            tryCompare(list, "gliding", false)
            list.selection = 0
            list.contentY = 0
        }

        function test_aSelectionPastTheVisibleRowsIsCentred() {
            list.selection = 20
            verify(list.contentY < middleOf20, "it glides there")
            tryCompare(list, "contentY", middleOf20, 1000)
        }

        function test_theLastRowStopsAtTheEnd() {
            list.selection = 39
            tryCompare(list, "contentY", 40 * 30 - 200, 1000)
        }

        function test_aSelectionOutsideTheRowsScrollsNothing() {
            list.selection = 40
            list.selection = -1
            wait(200)
            compare(list.contentY, 0)
        }

        function test_aNewFirstRowRecentresAtOnce() {
            list.selection = 20
            tryCompare(list, "gliding", false)
            list.contentY = 0
            list.firstKey = "rebuilt " + Math.random()
            tryVerify(function () { return list.contentY === middleOf20 }, 100)
            verify(!list.gliding)
        }
    }
}
