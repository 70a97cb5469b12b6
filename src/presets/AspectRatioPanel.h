#pragma once

#include "document/AspectRatio.h"

#include "shared/PopoverFrame.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class ImagePaletteContext;
class QFrame;
class QLineEdit;
class QToolButton;

// The one way the ratio controls change a palette's canvas ratio: one undo step that puts
// the old ratio back (undoing registers the redo), then the new ratio, in the canvas spring.
// Choosing the ratio the canvas already has still leaves its step.
void selectAspectRatio(ImagePaletteContext* ctx, const AspectRatio& ratio);
// custom(w, h) becomes custom(h, w); auto stays auto but still leaves its step.
void swapAspectRatio(ImagePaletteContext* ctx);

// What a typed ratio means: "w:h" with any extra colons around or between the two numbers
// (numbers as parseDecimal reads them: the user's locale, no blanks), or the whole text "auto" in
// any letter case. Nothing for anything else, and also for numbers the canvas cannot be held to
// (zero, negative, not finite, one side more than AspectRatio::maxProportion times the other, or
// too large for the text form).
std::optional<AspectRatio> parseAspectRatioText(const QString& text);

// The ratio text of the padding row ("Auto", "16:9", ...) with its popover of a custom entry,
// quick ratios and the social-media sizes, and the swap icon beside it.
class AspectRatioPanel : public QWidget {
    Q_OBJECT
public:
    explicit AspectRatioPanel(ImagePaletteContext* ctx, QWidget* parent = nullptr);
    ~AspectRatioPanel() override;

    QString currentLabel() const;

    bool isPresent() const;
    void setIsPresent(bool value);
    bool isHovering() const { return m_isHovering; }

    // The custom entry's text and its Return.
    QString aspectRatio() const;
    void setAspectRatioText(const QString& text);
    void submitCustom();

    QToolButton* ratioButton() const { return m_button; }
    QToolButton* swapButton() const { return m_swap; }
    QFrame* popover() const { return m_popover; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPopover();
    void canvasRatioChanged();

    QPointer<ImagePaletteContext> m_ctx;
    bool m_isHovering = false;
    QToolButton* m_button = nullptr;
    QToolButton* m_swap = nullptr;
    PopoverFrame* m_popover = nullptr;
    QLineEdit* m_entry = nullptr;
};
