// Another program's window for the X tests: a line edit that takes the keyboard focus, in a
// window that reports every mouse press. Prints, one per line on stdout:
//   focused WINDOW   once the line edit has the focus (WINDOW: the X window id, decimal)
//   lost             whenever the window loses the focus
//   press X Y        for a press of a mouse button, at the pointer's place on the screen

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>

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
    layout->addWidget(edit);
    layout->addStretch();
    window.setGeometry(QApplication::primaryScreen()->availableGeometry());
    window.show();
    window.activateWindow();
    edit->setFocus();
    return app.exec();
}
