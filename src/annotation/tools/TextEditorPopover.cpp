/*
 * An editor popover bound to one TextShape: every textChanged writes the editor's text into the
 * shape. Hiding, by any means, clears the shape's popover flag and closes the frame, which
 * WA_DeleteOnClose then deletes. open builds the popover and pops it up at the label or at the
 * pointer.
 */
#include "annotation/tools/TextEditorPopover.h"

#include "annotation/tools/TextShape.h"
#include "shared/PopoverFrame.h"

#include <QApplication>
#include <QCursor>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr int padding = 8;

class Popover : public PopoverFrame {
public:
    Popover(TextShape* text, QWidget* parent)
        : PopoverFrame(parent, PopoverFrame::Side::above), m_text(text) {
        setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(padding, padding, padding, padding);
        m_editor = new QPlainTextEdit(this);
        m_editor->setFrameShape(QFrame::NoFrame);
        // The editor's own background stays hidden: the popover's shows through.
        m_editor->viewport()->setAutoFillBackground(false);
        m_editor->setPlainText(text->shape()->text());
        // At least 80 wide, otherwise the label's width rounded and made positive: −120.4 gives
        // 120.
        const int width = std::max(80, int(std::lround(std::abs(text->shape()->rect().width()))));
        m_editor->setFixedSize(width, 100);
        layout->addWidget(m_editor);
        QObject::connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
            // m_text is a QPointer, so a deleted TextShape stops the writes.
            if (m_text) m_text->shape()->setText(m_editor->toPlainText());
        });
        // The cursor starts after the last character, so typing continues the text.
        m_editor->moveCursor(QTextCursor::End);
        setFocusProxy(m_editor);
    }

    QPlainTextEdit* editor() const { return m_editor; }

protected:
    void hideEvent(QHideEvent* event) override {
        PopoverFrame::hideEvent(event);
        if (m_text) m_text->setIsPopoved(false);
        close();
    }

private:
    QPointer<TextShape> m_text;
    QPlainTextEdit* m_editor = nullptr;
};

} // namespace

namespace TextEditorPopover {

QWidget* open(TextShape* text, QWidget* parent, const QRect& labelOnScreen) {
    // Only a QApplication can show widgets; under a core or QGuiApplication instance this returns
    // null.
    if (!text || !qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    auto* popover = new Popover(text, parent);
    // Above the label, its arrow on the label's top edge; below it when there is no room.
    popover->popup(labelOnScreen.isValid() ? labelOnScreen : QRect(QCursor::pos(), QSize(1, 1)));
    popover->editor()->setFocus();
    return popover;
}

} // namespace TextEditorPopover
