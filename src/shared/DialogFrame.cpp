#include "shared/DialogFrame.h"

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
        auto* dialog = static_cast<QDialog*>(watched);
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::LayoutRequest:
            setGeometry(dialog->rect());
            raise();
            break;
        case QEvent::MouseButtonPress: {
            // A press on the background (no control took it) moves the dialog.
            auto* press = static_cast<QMouseEvent*>(event);
            if (press->button() == Qt::LeftButton && dialog->windowHandle() &&
                dialog->windowHandle()->startSystemMove())
                return true;
            break;
        }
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
};
} // namespace

void frameAsDialog(QDialog* dialog) {
    if (!dialog) return;
    dialog->setWindowFlag(Qt::FramelessWindowHint, true);
    new DialogEdge(dialog);
}
