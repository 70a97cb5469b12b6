#include "shared/Alert.h"

#include "platform/Shutdown.h"
#include "platform/WindowList.h"
#include "shared/DialogFrame.h"
#include "shared/Logo.h"
#include "shared/Panels.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <cmath>
#include <cstdio>

namespace {
AlertHandler& alertHandler()
{
    static AlertHandler handler;
    return handler;
}

// The width the label needs for its widest run of text without a space: a file path must not
// be broken in the middle. The run's exact advance, rounded up, and the label's own margins
// (the message box indents its texts): a whole-pixel measure falls short and breaks the path.
// With `whole`, the run is the whole text: the headline, which the message box leaves unbroken
// until it is wider than half the screen, and would otherwise cut at the box's edge.
int widestWord(const QLabel* label, bool whole = false)
{
    if (!label)
        return 0;
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QFontMetricsF metrics(label->font(), label);
    const QStringList runs =
        whole ? QStringList{label->text()} : label->text().split(space, Qt::SkipEmptyParts);
    qreal widest = 0;
    for (const QString& word : runs)
        widest = std::max(widest, metrics.horizontalAdvance(word));
    const QMargins margins = label->contentsMargins();
    return int(std::ceil(widest)) + margins.left() + margins.right() + 2 * label->margin();
}

// The window an alert is about: the active one, else our window in front of all others.
QWidget* frontWindow()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    const QList<quint32> stacking = stackingOrder();
    QWidget* front = nullptr;
    qsizetype frontIndex = stacking.size();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->internalWinId())
            continue;
        const qsizetype index = stacking.indexOf(quint32(w->internalWinId()));
        if (index >= 0 && index < frontIndex) {
            front = w;
            frontIndex = index;
        }
    }
    return front;
}

// The text with its lines broken only at spaces: a line may otherwise break after any "/" or
// "-", and a file path that does not fit after the words before it is split at a folder. A
// word joiner after each (it has no width) keeps such a run whole.
QString unbroken(QString text) {
    for (qsizetype i = text.size() - 2; i >= 0; --i) {
        if ((text[i] == u'/' || text[i] == u'-') && !text[i + 1].isSpace())
            text.insert(i + 1, QChar(0x2060));
    }
    return text;
}

// Above every window of ours (the guide and pinned palettes float), centred on the window
// it concerns, and wide enough for its words.
class AlertBox : public QMessageBox {
public:
    // Not the window's child: that window may close while the alert is up.
    explicit AlertBox(QWidget* concerns) : m_concerns(concerns)
    {
        setWindowFlag(Qt::WindowStaysOnTopHint);
        frameAsDialog(this);
        keepCentredWhilePlaced(this, concerns);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QScreen* screen =
            m_concerns ? m_concerns->screen() : QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        // The message box never grows wider than a limit of its own (the screen's width less
        // 480, at most 1000), whatever its labels ask; the texts stay inside it.
        const int widest =
            screen ? std::min(screen->availableGeometry().width() - 480, 1000) - 80 : 600;
        const QLabel* headline = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
            if (auto* label = findChild<QLabel*>(QLatin1String(name)))
                label->setMinimumWidth(std::clamp(widestWord(label, label == headline),
                                                  minimumTextWidth,
                                                  std::max(minimumTextWidth, widest)));
        }
        // Sizes itself here; the position is set before the window is mapped.
        QMessageBox::showEvent(event);
        centreWindow(this, m_concerns);
    }

private:
    static constexpr int minimumTextWidth = 260;
    QPointer<QWidget> m_concerns;
};
} // namespace

void setAlertHandler(AlertHandler handler)
{
    alertHandler() = std::move(handler);
}

void showAlert(const QString& message, const QString& informativeText)
{
    if (Shutdown::hasBegun()) {
        QString line = QStringLiteral("Tessarin: ") + message;
        if (!informativeText.isEmpty()) {
            if (line.endsWith(u'.')) line.chop(1);
            line += QStringLiteral(": ") + informativeText;
        }
        std::fputs(qPrintable(line + u'\n'), stderr);
        std::fflush(stderr);
        return;
    }
    if (alertHandler()) {
        alertHandler()(message, informativeText);
        return;
    }
    AlertBox box(frontWindow());
    // Our mark fills the room the message box keeps for an icon.
    box.setIconPixmap(Logo::pixmap(48, box.devicePixelRatioF()));
    box.setWindowTitle(QStringLiteral("Tessarin"));
    box.setTextFormat(Qt::PlainText);
    box.setText(unbroken(message));
    box.setInformativeText(unbroken(informativeText));
    // The message is the headline, the informative text explains it below.
    if (auto* headline = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        QFont bold = headline->font();
        bold.setBold(true);
        headline->setFont(bold);
    }
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

void showAlertSoon(QObject* context, const QString& message, const QString& informativeText)
{
    // Once the process is ending nothing posted runs any more: said now, or never.
    if (Shutdown::hasBegun()) {
        showAlert(message, informativeText);
        return;
    }
    QMetaObject::invokeMethod(
        context, [message, informativeText] { showAlert(message, informativeText); },
        Qt::QueuedConnection);
}
