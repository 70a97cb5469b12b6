#pragma once

#include "backgrounds/FrameLook.h"

#include <functional>

class CustomBackground;
class Device;
class ImagePaletteContext;
class QPainter;
class QPointF;
class QRectF;
struct QMetaObject;

// How the canvas's background and device frame are drawn. Each background and device kind
// registers a painter by its class (LookRegistry does, for every kind of this folder); the
// canvas renderer draws through here and names no kind. The most derived registration wins;
// a kind with none registered, nor any of its bases, draws nothing. Every painter leaves the
// painter's state as it found it.
namespace LookPainters {

// Fills `canvas` with the background.
using BackgroundPainter = std::function<void(QPainter&, const CustomBackground&,
                                             const ImagePaletteContext*, const QRectF& canvas)>;
void registerBackgroundPainter(const QMetaObject* backgroundClass, BackgroundPainter painter);
// Draws the palette's selected background over the canvas rectangle.
void paintBackground(QPainter& painter, const QRectF& canvas, const ImagePaletteContext* ctx);

// Draws the frame and its content centred on `centre`, with the frame's layout numbers being
// drawn. `cropping`: as the screen shows crop mode; a saved or copied image is never drawn so.
using DevicePainter =
    std::function<void(QPainter&, const Device&, const ImagePaletteContext*, const QPointF& centre,
                       const FrameGeometry& frame, bool cropping)>;
void registerDevicePainter(const QMetaObject* deviceClass, DevicePainter painter);
void paintDevice(QPainter& painter, const Device& device, const ImagePaletteContext* ctx,
                 const QPointF& centre, const FrameGeometry& frame, bool cropping);

} // namespace LookPainters
