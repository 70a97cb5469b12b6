#pragma once

#include "document/AspectRatio.h"
#include "document/Brush.h"
#include "document/Device.h"
#include "document/DrawableShape.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <optional>

class BackgroundManager;
class BrushManager;
class CanvasManager;
class CustomBackground;
class Device;
class Preset;
class PresetManager;
class ShapeManager;
class Source;
class UndoManager;

// Where each annotation is, by id, taken before a canvas-size change so the shapes can be
// put back relative to the canvas centre afterwards.
using ShapePositions = QHash<QString, QRectF>;

// The state of one palette window: identity, size, pin and saving flags, the undo history
// and the canvas, shape, tool and preset managers. Every undoable edit of the palette goes
// through the operations here (or registers on undoManager() itself).
class ImagePaletteContext : public QObject {
    Q_OBJECT
public:
    // Adopts the source when it has no parent: a palette keeps every source it ever showed
    // until it closes, because undo and redo can bring any of them back.
    ImagePaletteContext(const QString& windowID, Source* source, const QDateTime& captureTime,
                        QObject* parent = nullptr);
    ~ImagePaletteContext() override;

    QString windowID() const { return m_windowID; }
    void setWindowID(const QString& value);
    QSizeF paletteSize() const { return m_paletteSize; }
    void setPaletteSize(const QSizeF& value);
    QDateTime captureTime() const { return m_captureTime; }
    void setCaptureTime(const QDateTime& value);
    bool isPinned() const { return m_isPinned; }
    void setIsPinned(bool value);
    bool isSaving() const { return m_isSaving; }
    void setIsSaving(bool value);
    UndoManager* undoManager() const { return m_undoManager; }
    CanvasManager* canvasManager() const { return m_canvasManager; }
    ShapeManager* shapeManager() const { return m_shapeManager; }
    PresetManager* presetManager() const { return m_presetManager; }
    BrushManager* brushManager() const { return m_brushManager; }

    // The shown source and its frame, shortcuts through the canvas manager.
    Device* device() const;
    Source* source() const;

    // --- Save and copy: set isSaving, post downloadCanvasRequested or copyCanvasRequested to
    // this palette's own canvas, ask for the window to close (closeRequested), clear isSaving.
    // Receivers connect directly, so the post returns only after they ran: isSaving brackets
    // their work.
    void downloadCanvas();
    void copyCanvas();
    // Asks whoever hosts this palette to close its window; nothing when none listens.
    void requestClose() { Q_EMIT closeRequested(); }
    // The widget that shows this palette's canvas, held as a plain object (the document knows
    // no widgets): an editor opened over a shape finds its place on screen through it. Null
    // while nothing shows the canvas.
    QObject* canvasView() const { return m_canvasView; }
    void setCanvasView(QObject* view) { m_canvasView = view; }

    // --- Canvas view.
    QTransform canvasTransform() const;
    bool canMoveCanvas() const;

    // --- Canvas-size operations. Each keeps the annotations in place relative to the canvas
    // centre. The set* ones register their inverse and run in the canvas spring.
    void setInset(const ShapePositions& snapshot, double newInset, double oldInset, double oldWidth,
                  double oldHeight);
    void restoreInset(double inset, double replaced);
    void applyInset(const ShapePositions& snapshot, double inset, double oldWidth,
                    double oldHeight);
    void updateInset(double inset, bool moveShapes);
    void setPadding(const ShapePositions& snapshot, double newPadding, double oldPadding,
                    double oldWidth, double oldHeight);
    void restorePadding(double padding);
    void applyPadding(const ShapePositions& snapshot, double padding, double oldWidth,
                      double oldHeight);
    void reapplyPadding(double padding, double oldWidth, double oldHeight);
    void setAspectRatio(const AspectRatio& ratio);
    void applyAspectRatio(const AspectRatio& ratio);
    void refreshCanvasLayout();
    // After a change of frame, ratio or preset: zooms (never above 100 %, to a whole
    // percentage) and centres the canvas so all of it shows in the image area. Nothing
    // before the palette has been sized.
    void fitCanvasInView();

    // --- Frame radii.
    void setInsetRadius(double x);
    void setInsetRadiusWithUndo(double newValue, double oldValue);

    // --- Background.
    void selectBackground(CustomBackground* background);
    void applyBackground(CustomBackground* background);

    // --- Presets: the canvas layout as a preset, and a preset put onto the canvas.
    // A new preset (not stored) holding the current layout.
    Preset* makePreset(QObject* parent = nullptr) const;
    void updateCurrentPreset();
    // One undo step, run in the canvas spring; annotations keep their place.
    void applyPreset(const Preset* preset);
    void loadPreset(const Preset* preset, const ShapePositions& snapshot, QSizeF oldSize);
    bool presetDiffersFromCanvas() const;

    // --- Shapes.
    void addShape(const ShapePtr& shape);
    void removeShapeAsUndo(const ShapePtr& shape);
    void removeShape(const ShapePtr& shape);
    void selectShape(const ShapePtr& shape);
    void deselectShape();
    void
    withShapeAnimation(const ShapePtr& shape,
                       const std::function<void(ImagePaletteContext*, const ShapePtr&)>& action);
    ShapePositions shapePositions() const;
    // The one rule that keeps annotations on the shot: every shape of the snapshot is put over
    // the same part of the shot as when the snapshot was taken, the shot then lying at
    // `shotBefore` on the canvas (CanvasManager::shotRect). Shapes move with the shot and
    // scale with it.
    void followShot(const ShapePositions& snapshot, const QRectF& shotBefore);
    // followShot after a resize of the canvas from (oldWidth, oldHeight) that kept the shot's
    // size: the shot is centred, so it moved by half the change.
    void recenterShapes(const ShapePositions& snapshot, double newWidth, double newHeight,
                        double oldWidth, double oldHeight);

    // --- Device frame. Choosing a frame builds a fresh one of that kind over the current
    // source (no undo step), ends crop mode as Esc does, re-lays the canvas and keeps the
    // annotations over the same part of the shot, which the laptop shows scaled.
    Devices deviceKind() const;
    void chooseDevice(Devices kind);

    // --- Tools.
    void selectBrush(const BrushPtr& brush);

    // --- Crop and source replacement.
    struct CropResult {
        std::optional<QImage> image;
        double scale = 1;
        // The cut's top-left corner in points of the source it was cut from.
        QPointF origin;
    };
    // The current source's bitmap cut to the rectangle (points of the source): rounded
    // outward to whole pixels and limited to the bitmap; no image when nothing remains or
    // the source has no bitmap. Changes nothing.
    CropResult cropSourceImage(const QRectF& rect) const;
    // Shows the new source in the current frame and re-lays the canvas. contentOffset is where
    // the new content's top-left corner lies in the old content's points (the crop origin);
    // annotations move with the content so they keep covering what they covered. With
    // registerUndo the previous source comes back on undo, with the shapes where they were.
    void replaceSource(Source* newSource, bool registerUndo, QPointF contentOffset = QPointF());
    // What confirming a crop does: cut, make an ImageSource with the scale and dominant
    // colour, replace the source with undo (inside the canvas spring) and end cropping.
    // False when nothing was cut; cropping ends either way.
    bool confirmCrop(const QRectF& rect);

Q_SIGNALS:
    void windowIDChanged();
    void paletteSizeChanged();
    void captureTimeChanged();
    void isPinnedChanged();
    void isSavingChanged();
    // canMoveCanvas() may have changed (pin state or the canvas manager's flag).
    void canMoveCanvasChanged();
    // Render this palette's canvas and save it to a file; posted while isSaving is true.
    void downloadCanvasRequested();
    // Render it and put the image on the clipboard; posted while isSaving is true.
    void copyCanvasRequested();
    // The palette's window should close; the window connects its close() here.
    void closeRequested();

private:
    void post(void (ImagePaletteContext::*request)());
    void moveAllShapes(double dx, double dy);

    QString m_windowID;
    QSizeF m_paletteSize{0, 0};
    QDateTime m_captureTime;
    bool m_isPinned = false;
    bool m_isSaving = false;
    UndoManager* m_undoManager = nullptr;
    ShapeManager* m_shapeManager = nullptr;
    PresetManager* m_presetManager = nullptr;
    BrushManager* m_brushManager = nullptr;
    CanvasManager* m_canvasManager = nullptr;
    QPointer<QObject> m_canvasView;
};
