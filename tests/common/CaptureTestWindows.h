#pragma once

// Solid-colour windows in a child process, so the window list sees them the way it sees any
// other application's.
#include "XcbReply.h"
#include "platform/X11Connection.h"
#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QRect>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

struct TestWindowLayout {
    QString title;
    QColor color;
    QRect geometry; // client area, X pixels
    bool customCursor = false;
};

// A client window of the child, once the window manager manages it.
struct ShownWindow {
    quint32 id = 0;
    QRect client; // root coordinates, X pixels
};

class TestWindows {
public:
    ~TestWindows() { stop(); }

    // Starts the child showing `layouts` in order (the last one on top); returns once the
    // window manager manages all of them, or an empty list on failure.
    QList<ShownWindow> show(const QList<TestWindowLayout>& layouts) {
        QStringList args{QStringLiteral("--show-windows")};
        for (const TestWindowLayout& s : layouts)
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
        if (!waitForWindowManager()) return {};
        m_process.start(QCoreApplication::applicationFilePath(), args);
        QList<ShownWindow> shown;
        if (!m_process.waitForStarted(10000)) return shown;
        while (shown.size() < layouts.size() && m_process.waitForReadyRead(10000)) {
            while (m_process.canReadLine()) {
                const QList<QByteArray> f = m_process.readLine().trimmed().split(' ');
                if (f.size() == 1 && !f[0].isEmpty())
                    shown.append(ShownWindow{f[0].toUInt(), QRect()});
            }
        }
        // openbox announces itself a moment before it manages new windows, and a window
        // mapped in that moment stays unmapped for good: map again until all are managed.
        QElapsedTimer sinceShown;
        sinceShown.start();
        for (int round = 0; round < 8 && !allManaged(shown);) {
            QTest::qWait(50);
            // Long enough for a loaded machine: a map again while openbox is still framing
            // the window would only start it over.
            if (sinceShown.elapsed() > 3000) {
                m_process.write("reshow\n");
                sinceShown.restart();
                ++round;
            }
        }
        if (!allManaged(shown)) {
            X11Connection* x = X11Connection::instance();
            auto lock = x->lock();
            qWarning() << "window manager never managed the test windows; clients:"
                       << x->cardinals(x->root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW)
                       << "child running:" << (m_process.state() == QProcess::Running);
            return {};
        }
        // Let the window manager finish framing and stacking and the child paint, then ask
        // the server where each client area ended up.
        QTest::qWait(400);
        for (ShownWindow& w : shown)
            w.client = clientRect(w.id);
        return shown;
    }

    // openbox publishes its check window before it handles map requests, and a window mapped
    // in between is never managed. Map fresh probe windows until one is managed.
    static bool waitForWindowManager() {
        X11Connection* x = X11Connection::instance();
        for (int attempt = 0; attempt < 20; ++attempt) {
            xcb_window_t probe = 0;
            {
                auto lock = x->lock();
                xcb_connection_t* c = x->connection();
                probe = xcb_generate_id(c);
                xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, x->root(), 0, 0, 10, 10, 0,
                                  XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
                xcb_map_window(c, probe);
                xcb_flush(c);
            }
            bool managed = false;
            for (int i = 0; i < 20 && !managed; ++i) {
                QTest::qWait(50);
                auto lock = x->lock();
                managed =
                    x->cardinals(x->root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW).contains(probe);
            }
            auto lock = x->lock();
            xcb_destroy_window(x->connection(), probe);
            xcb_flush(x->connection());
            if (managed) return true;
        }
        qWarning() << "the window manager manages no window";
        return false;
    }

    static bool allManaged(const QList<ShownWindow>& windows) {
        X11Connection* x = X11Connection::instance();
        auto lock = x->lock();
        xcb_connection_t* c = x->connection();
        const QList<uint32_t> clients =
            x->cardinals(x->root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
        for (const ShownWindow& w : windows) {
            if (!clients.contains(w.id)) return false;
            const XcbReply<xcb_get_window_attributes_reply_t> a(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w.id), nullptr));
            const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            if (!viewable) return false;
        }
        return true;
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
        const XcbReply<xcb_get_geometry_reply_t> g(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
        const XcbReply<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, id, x->root(), 0, 0), nullptr));
        if (!g || !t) return {};
        return QRect(t->dst_x, t->dst_y, g->width, g->height);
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
    for (QWidget* w : windows) {
        w->show();
        std::printf("%llu\n", static_cast<unsigned long long>(w->winId()));
    }
    std::fflush(stdout);
    // "reshow" on stdin maps every window again, in the same order.
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64];
        if (!std::fgets(line, sizeof line, stdin)) {
            input.setEnabled(false);
            return;
        }
        for (QWidget* w : windows)
            w->hide();
        for (QWidget* w : windows)
            w->show();
    });
    return app.exec();
}