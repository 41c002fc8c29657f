import QtQuick
import Quillbarrow

// Loads the overlay's pipeline band, help band and footer outside the overlay: the bands given
// as a list, stacked under one another on the theme's background, then the help and the footer.
Item {
    id: harness

    property themeValues theme
    property var bands: []
    property var cutter: null
    property var help: ({})
    property var hints: []
    property bool footerShown: true

    width: 620
    implicitHeight: column.implicitHeight

    ThemeBackground {
        anchors.fill: parent
        theme: harness.theme
    }

    Column {
        id: column
        width: parent.width
        spacing: 6

        Repeater {
            model: harness.bands
            PipelineBand {
                objectName: "band"
                width: column.width
                theme: harness.theme
                band: modelData
                cutter: harness.cutter
            }
        }
        HelpBand {
            objectName: "help"
            width: column.width
            theme: harness.theme
            help: harness.help
        }
        FooterHints {
            objectName: "footer"
            width: column.width
            theme: harness.theme
            hints: harness.hints
            shown: harness.footerShown
        }
    }
}
