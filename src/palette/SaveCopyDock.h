#pragma once

#include "annotation/core/DockActions.h"

#include <QAbstractButton>
#include <QPointer>

class ImagePaletteContext;
class ImageCanvas;

// The save and copy buttons of the palette's tool dock, on the dock's rounded plate. Both
// are off while a save or copy of this palette is still being written.
class SaveCopyDock : public DockActions {
    Q_OBJECT
public:
    SaveCopyDock(ImagePaletteContext* ctx, ImageCanvas* canvas, QWidget* parent = nullptr);

    QAbstractButton* saveButton() const override { return m_save; }
    QAbstractButton* copyButton() const override { return m_copy; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<ImagePaletteContext> m_ctx;
    QAbstractButton* m_save = nullptr;
    QAbstractButton* m_copy = nullptr;
};
