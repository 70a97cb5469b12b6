#pragma once

// A palette's layout as text, so a comparison that fails shows what moved. Six decimals:
// values a layout computes the same way compare equal, and a real move shows.
#include "document/Device.h"

#include <QRectF>
#include <QString>

inline QString num(double v) {
    return QString::number(v, 'f', 6);
}

inline QString rectText(const QRectF& r) {
    return num(r.x()) + "," + num(r.y()) + " " + num(r.width()) + "x" + num(r.height());
}

// The frame's inset, inset radius, four corner radii and shadow radius.
inline QString deviceText(const Device* d) {
    return num(d->inset()) + " " + num(d->insetRadius()) + " " + num(d->topLeadingRadius()) + " " +
           num(d->topTrailingRadius()) + " " + num(d->btmTrailingRadius()) + " " +
           num(d->btmLeadingRadius()) + " " + num(d->shadowRadius());
}
