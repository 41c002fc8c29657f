// A stand-in for an application that takes drops, in the X tests. Shows a window at the given
// place, prints "window ID" once it is drawn, then one line per drop:
//   dropped FORMATS BASE64-TEXT BASE64-URI-LIST
// and runs until it is ended.
//   qb_x11_drop_target X Y WIDTH HEIGHT
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTextStream>
#include <QWidget>

#include <cstdio>

namespace {

class Target : public QWidget {
public:
    Target() { setAcceptDrops(true); }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override
    {
        const QMimeData* mime = event->mimeData();
        QTextStream out(stdout);
        out << "dropped " << mime->formats().join(u',') << ' ' << mime->text().toUtf8().toBase64() << ' '
            << mime->data(QStringLiteral("text/uri-list")).toBase64() << Qt::endl;
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
    void paintEvent(QPaintEvent*) override
    {
        if (m_told)
            return;
        m_told = true;
        QTextStream(stdout) << "window " << winId() << Qt::endl;
    }

private:
    bool m_told = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 4) {
        std::fprintf(stderr, "qb_x11_drop_target X Y WIDTH HEIGHT\n");
        return 2;
    }
    Target target;
    target.setGeometry(args[0].toInt(), args[1].toInt(), args[2].toInt(), args[3].toInt());
    target.show();
    return app.exec();
}
