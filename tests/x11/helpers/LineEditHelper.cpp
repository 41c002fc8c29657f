// Another program's window for the X tests: a line edit that takes the keyboard focus, in a
// window that reports every mouse press. Prints, one per line on stdout:
//   focused WINDOW   once the line edit has the focus (WINDOW: the X window id, decimal)
//   lost             whenever the window loses the focus
//   press X Y        for a press of a mouse button, at the pointer's place on the screen
//   key CHORD        for each key the line edit takes, e.g. "key Ctrl+Shift+V"
//   text TEXT        whenever the line edit's text changes (UTF-8)
//   drag over        once per drag, when the line edit has accepted a drag held over it
//   qb_x11_line_edit [--class INSTANCE CLASS]   (the window's WM_CLASS; on Wayland its app id, CLASS)

#include <QApplication>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdio>

namespace {

void say(const QByteArray& line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class Edit : public QLineEdit {
protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QLineEdit::focusInEvent(event);
        say("focused " + QByteArray::number(window()->winId()));
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QLineEdit::focusOutEvent(event);
        say("lost");
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        if (event->key() != Qt::Key_Shift && event->key() != Qt::Key_Control && event->key() != Qt::Key_Alt)
            say("key " + QKeySequence(QKeyCombination(modifiers, Qt::Key(event->key()))).toString().toUtf8());
        QLineEdit::keyPressEvent(event);
    }
    // A drop is only taken once the target has answered the drag: tests wait for this.
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        QLineEdit::dragEnterEvent(event);
        toldOver = false;
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        QLineEdit::dragMoveEvent(event);
        if (event->isAccepted() && !toldOver) {
            toldOver = true;
            say("drag over");
        }
    }


private:
    bool toldOver = false;
};

class Window : public QWidget {
protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint at = event->globalPosition().toPoint();
        say("press " + QByteArray::number(at.x()) + ' ' + QByteArray::number(at.y()));
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Window window;
    window.setWindowTitle(QStringLiteral("line edit helper"));
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new Edit;
    QObject::connect(edit, &QLineEdit::textChanged, [](const QString& text) { say("text " + text.toUtf8()); });
    layout->addWidget(edit);
    layout->addStretch();
    window.setGeometry(QApplication::primaryScreen()->availableGeometry());
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == QLatin1String("--class")) {
        // A Wayland client of the Wayland session tests names itself by its application id.
        if (auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>()) {
            const QByteArray wmClass = args[2].toLocal8Bit() + '\0' + args[3].toLocal8Bit() + '\0';
            xcb_change_property(x11->connection(), XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()),
                                XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, quint32(wmClass.size()), wmClass.constData());
        } else {
            QGuiApplication::setDesktopFileName(args[3]);
        }
    }
    window.show();
    window.activateWindow();
    edit->setFocus();
    return app.exec();
}
