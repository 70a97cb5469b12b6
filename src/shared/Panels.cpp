#include "shared/Panels.h"

#include "platform/ProcessMemory.h"
#include "platform/Shutdown.h"
#include "platform/WindowBehavior.h"
#include "shared/WindowPixels.h"
#include "shared/WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

const char* const kIdentifierProperty = "tessarinWindowIdentifier";

// Windows in the order they were tagged; QApplication::topLevelWidgets() has no stable
// order, and "the first window with this identifier" must be well defined.
QList<QPointer<QWidget>>& identifiedWindows()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

} // namespace

void setWindowIdentifier(QWidget* window, const QString& identifier)
{
    if (!window)
        return;
    window->setProperty(kIdentifierProperty, identifier);
    auto& windows = identifiedWindows();
    windows.removeIf([](const QPointer<QWidget>& w) { return w.isNull(); });
    if (!windows.contains(window))
        windows.append(window);
}

QString windowIdentifier(const QWidget* window)
{
    return window ? window->property(kIdentifierProperty).toString() : QString();
}

QWidget* findWindowByIdentifier(const QString& identifier)
{
    for (const QPointer<QWidget>& window : std::as_const(identifiedWindows())) {
        if (!window)
            continue;
        // A closed panel is only waiting for deletion; it is no longer one of our windows.
        if (auto* panel = qobject_cast<MyPanel*>(window.data()); panel && panel->isClosed())
            continue;
        if (windowIdentifier(window) == identifier)
            return window;
    }
    return nullptr;
}

MyPanel::MyPanel(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags | Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // A click gives the panel itself the keys (so its shortcuts work over an empty margin), but
    // Tab never stops on it: a stop on the whole window shows no ring anywhere.
    setFocusPolicy(Qt::ClickFocus);
    keepWhollyPainted(this);
}

MyPanel::~MyPanel()
{
    // The caches that serve masks and palettes go once the last of them has: deferred, since
    // the panel's children (the palette and its context) are deleted after this body.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QTimer::singleShot(0, app, [] {
            if (!anyWorkWindowOpen())
                ProcessMemory::releaseIdleMemory();
        });
    }
}

bool anyWorkWindowOpen()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<MaskPanel*>(w) || qobject_cast<CanvasPanel*>(w))
            return true;
    return false;
}

void MyPanel::setIdentifier(const QString& identifier)
{
    m_identifier = identifier;
    setObjectName(identifier);
    setWindowIdentifier(this, identifier);
}

void MyPanel::setFloating(bool floating)
{
    if (isFloating() == floating)
        return;
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, floating);
    // Changing window flags hides a shown window; bring it back where it was.
    if (wasVisible)
        show();
}

bool MyPanel::isFloating() const
{
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void MyPanel::setContent(QWidget* content)
{
    if (m_content == content)
        return;
    delete layout();
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    if (content)
        box->addWidget(content);
    m_content = content;
}

void MyPanel::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        m_closed = true;
}

void MyPanel::mousePressEvent(QMouseEvent* event)
{
    if (m_movableByBackground && event->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

CanvasPanel* makeCanvasWindow(const QString& identifier, QWidget* content)
{
    auto* panel = new CanvasPanel(nullptr, Qt::FramelessWindowHint);
    panel->setIdentifier(identifier);
    makeSeeThroughWindow(panel);
    panel->setContent(content);
    return panel;
}

void showInFront(QWidget* window)
{
    // A capture or a relaunch that arrives while the app is quitting shows nothing: the user
    // has been told the app is gone.
    if (!window || Shutdown::hasBegun()) return;
    // Left open on another workspace, it would come up where the user is not.
    WindowBehavior::bringToCurrentWorkspace(window);
    // A minimised window ignores show() and raise(): it has to be restored first.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
}

void stepBackFloatingWindows() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) continue;
        // Pinned palettes float on purpose; masks and alerts are gone before a palette opens
        // or must stay in front of it.
        if (qobject_cast<CanvasPanel*>(w) || qobject_cast<MaskPanel*>(w) ||
            w->windowModality() == Qt::ApplicationModal || w->windowType() == Qt::Popup ||
            w->windowType() == Qt::ToolTip)
            continue;
        if (auto* panel = qobject_cast<MyPanel*>(w)) {
            panel->setFloating(false);
        } else {
            w->setWindowFlag(Qt::WindowStaysOnTopHint, false);
            w->show();
        }
    }
}

void presentWindow(QWidget* window)
{
    if (!window)
        return;
    showInFront(window);
    window->activateWindow();
}

void centreWindow(QWidget* window, const QWidget* over)
{
    if (!window)
        return;
    const bool overShown = over && over->isVisible();
    QScreen* screen = overShown ? over->screen() : QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // A window not yet shown has its layout's size only once asked for it.
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    // Centred and kept within the screen in its pixels: in points, an edge may land a pixel
    // past the screen, and a centre only on some pixels.
    const PixelArea area = pixelArea(screen);
    QPoint centre = area.available.center();
    if (overShown) {
        const PixelArea overArea = pixelArea(over->screen());
        centre = nativeRect(over->geometry(), overArea).marginsAdded(nativeFrame(over)).center();
    }
    moveClientTo(window, centreWithin(centre, window->size(), nativeFrame(window), area));
}

namespace {

class CentreKeeper : public QObject {
public:
    CentreKeeper(QWidget* window, const QWidget* over)
        : QObject(window), m_window(window), m_over(over)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            centre();
            m_placing = true;
            QTimer::singleShot(0, this, [this] { centre(); });
            QTimer::singleShot(placingTime, this, [this] { m_placing = false; });
            break;
        case QEvent::Move:
        case QEvent::Resize: // a layout that wraps text settles its size after the show
            if (m_placing && QGuiApplication::mouseButtons() == Qt::NoButton)
                centre();
            break;
        case QEvent::MouseButtonPress:
            m_placing = false;
            break;
        default:
            break;
        }
        return false;
    }

private:
    void centre()
    {
        if (m_centring)
            return;
        m_centring = true;
        centreWindow(m_window, m_over);
        m_centring = false;
    }

    static constexpr int placingTime = 500; // ms
    QWidget* m_window;
    QPointer<const QWidget> m_over;
    bool m_placing = false;
    bool m_centring = false;
};

} // namespace

void keepCentredWhilePlaced(QWidget* window, const QWidget* over)
{
    if (window)
        new CentreKeeper(window, over);
}
