#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

// Every window but the settings window and the tray menu is one of these panels: the
// selection masks, the palette windows and the first-launch guide. A panel is found again
// only by its identifier, and it deletes itself when closed so it leaves that lookup.
class MyPanel : public QWidget {
    Q_OBJECT
public:
    explicit MyPanel(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~MyPanel() override;

    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString& identifier);

    // "Floating" level: above ordinary windows (masks, pinned palettes, the guide).
    void setFloating(bool floating);
    bool isFloating() const;

    // A press that no child takes moves the window.
    void setMovableByBackground(bool movable) { m_movableByBackground = movable; }
    bool isMovableByBackground() const { return m_movableByBackground; }

    // Puts the content widget into the panel, filling it.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    // True once the panel has been closed (it then deletes itself).
    bool isClosed() const { return m_closed; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString m_identifier;
    QPointer<QWidget> m_content;
    bool m_movableByBackground = false;
    bool m_closed = false;
};

class MaskPanel : public MyPanel {
    Q_OBJECT
public:
    using MyPanel::MyPanel;
};

class CanvasPanel : public MyPanel {
    Q_OBJECT
public:
    using MyPanel::MyPanel;
};

class GuidePanel : public MyPanel {
    Q_OBJECT
public:
    using MyPanel::MyPanel;
};

// A titled panel (title hidden), closable and resizable, that cannot be minimised or made
// full screen, floats above ordinary windows and moves by its background. Not yet shown.
template <class Panel>
Panel* makePanel(const QString& identifier, QWidget* content)
{
    auto* panel = new Panel(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                         Qt::CustomizeWindowHint);
    panel->setIdentifier(identifier);
    panel->setFloating(true);
    panel->setMovableByBackground(true);
    panel->setContent(content);
    return panel;
}

// A palette window: borderless, with a transparent background (the palette draws its own),
// not floating until pinned. A normal top-level window, so it shows in the task switcher
// like any editor window. Not yet shown.
CanvasPanel* makeCanvasWindow(const QString& identifier, QWidget* content);

// Brings a window up the way every opener does: onto the current workspace (unless it is on
// every one), back from minimised, shown, in front, focused. Also for a window that is open
// already, wherever it went. Nothing is shown once the process has begun to end (Shutdown).
void presentWindow(QWidget* window);
// The same without taking the focus.
void showInFront(QWidget* window);
// Our floating windows that are not pinned palettes, masks or alerts (the guide and its
// sheet) stop floating, so the window presented next can come in front of them.
void stepBackFloatingWindows();

// Places a window that is not yet shown (or any window) centred over `over`, or over the
// available area of the screen under the pointer when `over` is null or hidden, kept on that
// screen.
void centreWindow(QWidget* window, const QWidget* over);
// Centres `window` over `over` as centreWindow does each time it is shown, and keeps it there
// until the window manager has placed it: a window without a title bar may still be placed by
// the window manager's own rule once it is mapped (openbox puts it where it overlaps least),
// and that may come after the next turn of the event loop. For a short while every move the
// user did not make takes it back; once the user presses on it, where it is is theirs.
void keepCentredWhilePlaced(QWidget* window, const QWidget* over);

// Tags any top-level widget (the settings window too) so findWindowByIdentifier finds it.
void setWindowIdentifier(QWidget* window, const QString& identifier);
QString windowIdentifier(const QWidget* window);

// Whether a selection mask or a palette window exists (closed ones count until deleted).
// Once none does, the process releases what only they use.
bool anyWorkWindowOpen();

// The first open window, in creation order, whose identifier equals the argument.
QWidget* findWindowByIdentifier(const QString& identifier);
