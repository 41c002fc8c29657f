import QtQuick

// The thin line between the parts of an overlay page.
Rectangle {
    property var theme: ({})
    implicitWidth: 460
    implicitHeight: 1
    color: theme.divider || "lightgray"
}
