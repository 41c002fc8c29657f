import QtQuick
import QtQuick.Controls
import Quillbarrow

// The band under the search bar while the query is a pipeline: what is wrong or being typed,
// or the result with its errors, warnings and where it goes. Draws OverlayBands.band.
Rectangle {
    id: pipelineBand

    property themeValues theme
    // OverlayBands.band: {kind, label, value, error, warnings, meta, spinner}.
    property var band: ({})
    // Cuts the main line in C++ (OverlayBands.cutLines); without one the line is not cut.
    property var cutter: null

    // The band as drawn: an empty one while the band given is not there (a list being rebuilt).
    readonly property var shown: band || ({})
    readonly property real innerWidth: width - 32

    Accessible.role: Accessible.StatusBar
    Accessible.name: "Pipeline"
    Accessible.description: pipelineBand.shown.spoken || ""

    implicitWidth: 460
    implicitHeight: shown.kind === "empty" || !shown.kind ? 20 : content.implicitHeight + 20
    color: Qt.rgba(primaryInk.r, primaryInk.g, primaryInk.b, 0.05)
    readonly property color primaryInk: theme.primary

    Column {
        id: content
        x: 16
        y: 10
        width: pipelineBand.innerWidth
        spacing: 4
        visible: pipelineBand.shown.kind !== "empty"

        BandLabel {
            objectName: "bandLabel"
            visible: pipelineBand.shown.kind === "label"
            theme: pipelineBand.theme
            label: pipelineBand.shown.label || ({})
            availableWidth: content.width
            wraps: true
        }

        Row {
            visible: pipelineBand.shown.kind === "working"
            spacing: 6
            BusyIndicator {
                width: 16
                height: 16
                running: parent.visible
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: "Working\u2026"
                font.pixelSize: pipelineBand.theme.bodySize
                color: pipelineBand.theme.secondary
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        TextEdit {
            id: valueLine
            objectName: "bandValue"
            visible: pipelineBand.shown.kind === "outcome" && pipelineBand.shown.value !== undefined
            width: content.width
            readOnly: true
            selectByMouse: true
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            font.family: "monospace"
            font.pixelSize: pipelineBand.theme.readingSize
            color: pipelineBand.primaryInk
            selectionColor: pipelineBand.theme.accent
            text: {
                const value = pipelineBand.shown.value || ""
                return pipelineBand.cutter ? pipelineBand.cutter.cutLines(value, font, width, 3) : value
            }
        }

        BandLabel {
            objectName: "bandError"
            visible: pipelineBand.shown.kind === "outcome" && pipelineBand.shown.error !== undefined
            theme: pipelineBand.theme
            label: pipelineBand.shown.error || ({})
            availableWidth: content.width
        }

        Repeater {
            model: pipelineBand.shown.kind === "outcome" ? (pipelineBand.shown.warnings || []) : []
            // Qt 6.4's qmllint calls this file's ids unqualified inside a delegate or
            // a component; they are bound here (ComponentBehavior: Bound from 6.5).
            // qmllint disable unqualified
            BandLabel {
                required property var modelData
                theme: pipelineBand.theme
                label: modelData
                availableWidth: content.width
                wraps: true
            }
            // qmllint enable unqualified
        }

        Row {
            objectName: "bandMeta"
            visible: pipelineBand.shown.kind === "outcome"
            spacing: 6
            Repeater {
                model: pipelineBand.shown.meta || []
                // Qt 6.4's qmllint calls this file's ids unqualified inside a delegate or
                // a component; they are bound here (ComponentBehavior: Bound from 6.5).
                // qmllint disable unqualified
                BandLabel {
                    required property var modelData
                    theme: pipelineBand.theme
                    label: modelData
                    availableWidth: content.width
                }
                // qmllint enable unqualified
            }
            BusyIndicator {
                visible: pipelineBand.shown.spinner === true
                running: visible
                width: 14
                height: 14
            }
        }
    }
}
