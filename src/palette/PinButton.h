#pragma once

#include <QPointer>
#include <QAbstractButton>

class ImagePaletteContext;

// Window behaviour bits kept on a palette window: join all workspaces (1) and stay beside
// full-screen windows (256). Pinning sets exactly both; unpinning clears just these two.
namespace CollectionBehavior {
inline constexpr int canJoinAllSpaces = 1;
inline constexpr int fullScreenAuxiliary = 256;
inline constexpr int palette = canJoinAllSpaces | fullScreenAuxiliary;
} // namespace CollectionBehavior
int collectionBehavior(const QWidget* window);
void setCollectionBehavior(QWidget* window, int behavior);

// Pins or unpins the palette in its own window (never whichever window happens to be
// active): pinned, it floats above ordinary windows, is movable by its background, joins every
// workspace and ends any shape selection. Nothing happens without a window.
void togglePin(ImagePaletteContext* ctx, QWidget* paletteWindow);
// Back to an ordinary window; other behaviour bits survive.
void unpinWindow(QWidget* window);

// The small square button beside the drag grip that toggles pinning.
class PinButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PinButton(ImagePaletteContext* ctx, QWidget* parent = nullptr);

    bool isNotHovering() const { return m_isNotHovering; }
    double displayedOpacity() const { return m_opacity; }
    QSize sizeHint() const override { return {22, 22}; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovering(bool hovering);
    double targetOpacity() const;
    void refresh();

    QPointer<ImagePaletteContext> m_ctx;
    bool m_isNotHovering = true;
    double m_opacity = 0.2;
    double m_scale = 1.0;
};
