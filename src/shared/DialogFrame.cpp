#include "shared/DialogFrame.h"

#include "shared/WindowPixels.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace {
// The edge, drawn over the dialog's content and letting every click through.
class DialogEdge : public QWidget {
public:
    explicit DialogEdge(QDialog* dialog) : QWidget(dialog) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        dialog->installEventFilter(this);
        setGeometry(dialog->rect());
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the dialog's own events, and it is used as the widget it is: while the dialog is
        // being destroyed its widget base still sends events here but it is a QDialog no more.
        if (watched != parentWidget()) return false;
        QWidget* dialog = parentWidget();
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::LayoutRequest:
            setGeometry(dialog->rect());
            raise();
            break;
        case QEvent::MouseButtonPress: {
            // A drag that starts on the background (no control took the press) moves the
            // dialog. The move starts once the pointer moves with the button held: a window
            // manager asked at the press may miss a quick click's release and go on moving.
            auto* press = static_cast<QMouseEvent*>(event);
            if (press->button() != Qt::LeftButton)
                break;
            m_pressedAt = press->globalPosition().toPoint();
            m_pressed = true;
            return true;
        }
        case QEvent::MouseMove: {
            auto* move = static_cast<QMouseEvent*>(event);
            if (!m_pressed || !(move->buttons() & Qt::LeftButton))
                break;
            if ((move->globalPosition().toPoint() - m_pressedAt).manhattanLength() <
                QApplication::startDragDistance())
                return true;
            m_pressed = false;
            if (dialog->windowHandle()) dialog->windowHandle()->startSystemMove();
            return true;
        }
        case QEvent::MouseButtonRelease:
            m_pressed = false;
            break;
        default:
            break;
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QColor edge = palette().color(QPalette::WindowText);
        edge.setAlphaF(0.35f);
        p.setPen(edge);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    QPoint m_pressedAt;
    bool m_pressed = false;
};
} // namespace

void frameAsDialog(QDialog* dialog) {
    if (!dialog) return;
    dialog->setWindowFlag(Qt::FramelessWindowHint, true);
    new DialogEdge(dialog);
    keepWhollyPainted(dialog);
}
