// A stand-in for another application in the X tests. Owns the clipboard with the given
// formats, and shows a window of a chosen WM_CLASS; prints one line once each is in place,
// then runs until it is ended.
//   qb_x11_other_app [--window INSTANCE CLASS] [FORMAT=TEXT | FORMAT=@FILE]...
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QRasterWindow>
#include <QTextStream>

#include <xcb/xcb.h>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);

    QRasterWindow window;
    if (args.size() >= 3 && args.front() == QLatin1String("--window")) {
        const QByteArray wmClass = args[1].toLocal8Bit() + '\0' + args[2].toLocal8Bit() + '\0';
        args = args.mid(3);
        window.resize(200, 120);
        window.create();
        auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>();
        xcb_change_property(x11->connection(), XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()), XCB_ATOM_WM_CLASS,
                            XCB_ATOM_STRING, 8, quint32(wmClass.size()), wmClass.constData());
        window.show();
        out << "window " << window.winId() << Qt::endl;
    }

    if (!args.isEmpty()) {
        auto* mime = new QMimeData;
        for (const QString& arg : args) {
            const qsizetype equals = arg.indexOf(u'=');
            if (equals <= 0) {
                std::fprintf(stderr, "qb_x11_other_app: FORMAT=TEXT or FORMAT=@FILE expected\n");
                return 2;
            }
            const QString value = arg.mid(equals + 1);
            QByteArray bytes = value.toUtf8();
            if (value.startsWith(u'@')) {
                QFile file(value.mid(1));
                if (!file.open(QIODevice::ReadOnly)) {
                    std::fprintf(stderr, "qb_x11_other_app: cannot read %s\n", qPrintable(value.mid(1)));
                    return 2;
                }
                bytes = file.readAll();
            }
            mime->setData(arg.left(equals), bytes);
        }
        QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
        out << "owning" << Qt::endl;
    }
    return app.exec();
}
