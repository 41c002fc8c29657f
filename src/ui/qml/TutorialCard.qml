import QtQuick
import Quillbarrow

// The tutorial card: a title with the step counter, what to do (or a confirmation with a check
// mark), and the buttons to skip the step or end the tutorial. Everything it says comes from
// the model; the card only lays it out.
Item {
    id: card

    required property TutorialModel model

    width: 460
    implicitHeight: column.implicitHeight + 26

    // Read by a screen reader as an alert of texts and two buttons, read out anew as each step
    // begins, as a notice is: the controller says it is shown with every new face. What it says
    // of the keys is the only way a screen reader user learns that F6 reaches the card.
    Accessible.role: Accessible.AlertMessage
    Accessible.name: card.model.title
    Accessible.description: card.model.body + "\n" + card.model.keysHelp

    // The keyboard, handed to the card, stays on the link it is on while that is shown, else goes
    // to "Skip step" on a lesson; on a confirmation or the last card it rests on the card itself,
    // so a Return meant for the window the user came from presses no link they did not go to.
    function keepKeyboard() {
        if ((skipLink.visible && skipLink.activeFocus) || endLink.activeFocus)
            return;
        if (skipLink.visible)
            skipLink.forceActiveFocus(Qt.TabFocusReason);
        else if (!card.activeFocus)
            card.forceActiveFocus(Qt.OtherFocusReason);
    }

    Rectangle {
        anchors.fill: parent
        radius: card.model.cornerRadius
        color: card.model.groundColor
    }

    Rectangle {
        anchors.fill: parent
        radius: card.model.cornerRadius
        color: card.model.tintColor
        visible: card.model.tintColor.a > 0
    }

    Rectangle {
        anchors.fill: parent
        radius: card.model.cornerRadius
        color: "transparent"
        border.width: 1
        border.color: card.model.borderColor
    }

    Column {
        id: column
        x: 16
        y: 13
        width: card.width - 32
        spacing: 8

        Item {
            width: parent.width
            height: Math.max(title.implicitHeight, counter.implicitHeight)

            Text {
                id: title
                objectName: "title"
                anchors.left: parent.left
                anchors.right: counter.left
                anchors.rightMargin: 8
                anchors.baseline: counter.baseline
                text: card.model.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: card.model.titleSize
                font.weight: Font.DemiBold
                color: card.model.primaryColor
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            Text {
                id: counter
                objectName: "counter"
                anchors.right: parent.right
                y: Math.max(0, title.baselineOffset - baselineOffset)
                text: card.model.counter
                textFormat: Text.PlainText
                font.pixelSize: card.model.bodySize
                font.weight: Font.Medium
                color: card.model.secondaryColor
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Row {
            width: parent.width
            spacing: 6

            Item {
                id: check
                objectName: "check"
                visible: card.model.confirming
                width: visible ? bodyText.font.pixelSize + 3 : 0
                height: width

                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: card.model.accentColor
                }

                Text {
                    anchors.centerIn: parent
                    text: "\u2713"
                    font.pixelSize: parent.height * 0.7
                    font.bold: true
                    color: "white"
                }
            }

            Text {
                id: bodyText
                objectName: "body"
                width: parent.width - (check.visible ? check.width + parent.spacing : 0)
                text: card.model.body
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: card.model.textSize
                color: card.model.bodyColor
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Item {
            width: parent.width
            height: Math.max(hint.implicitHeight, links.implicitHeight)

            Text {
                id: hint
                objectName: "keysHint"
                anchors.left: parent.left
                anchors.right: links.left
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                text: card.model.keysHint
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: card.model.bodySize
                color: card.model.secondaryColor
                // Said with the card's description already.
                Accessible.ignored: true
            }

            Row {
                id: links
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 14

                LinkButton {
                    id: skipLink
                    objectName: "skip"
                    visible: card.model.showsSkip
                    text: "Skip step"
                    onClicked: card.model.skipStep()
                }

                LinkButton {
                    id: endLink
                    objectName: "end"
                    text: card.model.endTitle
                    onClicked: card.model.end()
                }
            }
        }
    }

    Rectangle {
        // The keyboard's mark when it rests on the card itself.
        objectName: "cardFocus"
        anchors.fill: parent
        radius: card.model.cornerRadius
        color: "transparent"
        border.width: 2
        border.color: card.model.accentColor
        visible: card.activeFocus
    }

    // Qt 6.4's qmllint calls this file's ids unqualified inside a delegate or
    // a component; they are bound here (ComponentBehavior: Bound from 6.5).
    // qmllint disable unqualified
    component LinkButton: Text {
        id: link
        signal clicked()

        textFormat: Text.PlainText
        font.pixelSize: card.model.bodySize
        font.weight: Font.Medium
        color: card.model.accentColor
        // A button to assistive technology, which can press it. The card's window takes the
        // keyboard only when handed it (F6), so the user's typing stays where they type; there
        // Tab goes from link to link and Return or Space presses one.
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: link.clicked()
        activeFocusOnTab: true
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                event.accepted = true;
                link.clicked();
            }
        }

        Rectangle {
            // The keyboard's mark: the link it is on.
            anchors.fill: parent
            anchors.margins: -3
            radius: 3
            color: "transparent"
            border.width: 2
            border.color: card.model.accentColor
            visible: link.activeFocus
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: parent.clicked()
        }
    }
    // qmllint enable unqualified
}
