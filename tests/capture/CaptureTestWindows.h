#pragma once

// Solid-colour windows in a child process, so the window list (which leaves out this
// process's own windows) sees them the way it sees any other application's.
#include "platform/X11Connection.h"
#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QCursor>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

struct TestWindowSpec {
    QString title;
    QColor color;
    QRect geometry; // client area, X pixels
    bool customCursor = false;
};

// A client window as the child reports it once it is exposed.
struct ShownWindow {
    quint32 id = 0;
    QRect client; // root coordinates, X pixels
};

class TestWindows {
public:
    ~TestWindows() { stop(); }

    // Starts the child showing `specs` in order (the last one on top); returns once all are
    // exposed, or an empty list on failure.
    QList<ShownWindow> show(const QList<TestWindowSpec>& specs) {
        QStringList args{QStringLiteral("--show-windows")};
        for (const TestWindowSpec& s : specs)
            args << QStringLiteral("%1;%2;%3;%4;%5;%6;%7")
                        .arg(s.title, s.color.name())
                        .arg(s.geometry.x())
                        .arg(s.geometry.y())
                        .arg(s.geometry.width())
                        .arg(s.geometry.height())
                        .arg(s.customCursor ? 1 : 0);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The windows are placed in X pixels, whatever scale the test itself runs at.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_SCALE_FACTOR"));
        m_process.setProcessEnvironment(env);
        m_process.start(QCoreApplication::applicationFilePath(), args);
        QList<ShownWindow> shown;
        if (!m_process.waitForStarted(10000)) return shown;
        while (shown.size() < specs.size() && m_process.waitForReadyRead(10000)) {
            while (m_process.canReadLine()) {
                const QList<QByteArray> f = m_process.readLine().trimmed().split(' ');
                if (f.size() == 5)
                    shown.append({f[0].toUInt(),
                                  QRect(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt())});
            }
        }
        // Let the window manager finish framing and stacking, then ask the server where each
        // client area ended up.
        QTest::qWait(300);
        for (ShownWindow& w : shown)
            w.client = clientRect(w.id);
        return shown;
    }

    void stop() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    static QRect clientRect(quint32 id) {
        X11Connection* x = X11Connection::instance();
        auto lock = x->lock();
        xcb_connection_t* c = x->connection();
        auto g = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
        auto t = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, id, x->root(), 0, 0), nullptr);
        QRect rect;
        if (g && t) rect = QRect(t->dst_x, t->dst_y, g->width, g->height);
        std::free(g);
        std::free(t);
        return rect;
    }

private:
    QProcess m_process;
};

class SolidWindow : public QWidget {
public:
    explicit SolidWindow(QColor color) : m_color(color) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_color); }

private:
    QColor m_color;
};

// The child side: call first thing in main(); returns -1 when not the child.
inline int runTestWindowsChild(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--show-windows") != 0) return -1;
    QApplication app(argc, argv);
    QList<QWidget*> windows;
    for (int i = 2; i < argc; ++i) {
        const QStringList f = QString::fromLocal8Bit(argv[i]).split(';');
        auto* w = new SolidWindow(QColor(f[1]));
        w->setWindowTitle(f[0]);
        w->setGeometry(f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt());
        if (f[6] == QLatin1String("1")) {
            QPixmap cursor(16, 16);
            cursor.fill(QColor(0, 0, 255));
            w->setCursor(QCursor(cursor, 0, 0));
        }
        windows.append(w);
    }
    // openbox announces itself a moment before it manages new windows; a window mapped in
    // that moment stays unmapped for good. Give it a second before showing anything.
    QTimer::singleShot(1000, [&] {
        for (QWidget* w : windows)
            w->show();
    });
    QTimer::singleShot(1600, [&] {
        for (QWidget* w : windows) {
            const QRect g(w->mapToGlobal(QPoint(0, 0)), w->size());
            std::printf("%llu %d %d %d %d\n", static_cast<unsigned long long>(w->winId()), g.x(),
                        g.y(), g.width(), g.height());
        }
        std::fflush(stdout);
    });
    return app.exec();
}