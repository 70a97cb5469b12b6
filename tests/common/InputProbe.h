#pragma once

// A painter run with each band the canvas is drawn in, for as long as the scope lives: tests
// watch through it what a drawing asks of DrawingInputs, or make a band lack what it asks for.
// Registered once, as a registered painter stays for the process.
#include "palette/CanvasRenderer.h"

#include <QPainter>
#include <functional>
#include <utility>

class InputProbe {
public:
    using Probe = std::function<void(QPainter&)>;
    explicit InputProbe(Probe probe) {
        static const bool registered = [] {
            CanvasRenderer::registerPreviewPainter([](QPainter& painter, const Device&,
                                                      const ImagePaletteContext*, const QRectF&,
                                                      const CanvasRenderer::Geometry&) {
                if (current()) current()(painter);
                return false; // the device is drawn as usual
            });
            return true;
        }();
        Q_UNUSED(registered);
        current() = std::move(probe);
    }
    ~InputProbe() { current() = nullptr; }
    InputProbe(const InputProbe&) = delete;
    InputProbe& operator=(const InputProbe&) = delete;

private:
    static Probe& current() {
        static Probe probe;
        return probe;
    }
};
