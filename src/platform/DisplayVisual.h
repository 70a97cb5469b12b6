#pragma once

#include <QString>

// What the app needs of an X display's pixels. Its windows are painted by Qt's raster engine,
// which writes colours straight into a window's pixels: that holds only where a pixel is a
// colour by itself, a TrueColor visual. A PseudoColor or DirectColor pixel indexes a colour map,
// so a window painted there shows noise or black, and some of Qt's painting crashes there.
//
// Visual classes are numbered as the X protocol numbers them (StaticGray 0 … DirectColor 5).
inline constexpr int kTrueColorVisual = 4;

// The protocol's name of a visual class ("PseudoColor"), or "class <n>" for a number it has none
// for.
QString visualClassName(int visualClass);

// Why a display whose default visual has `visualClass` and `depth` cannot show the app, as the
// end of a sentence ("it needs a TrueColor display; this one offers 8-bit PseudoColor"), or
// empty where it can.
QString displayVisualProblem(int visualClass, int depth);

// The problem of the default visual of the default screen of the display the application
// opened (see displayVisualProblem); empty where it is fine or the application is not on X11.
// Asked right after the application object is made: before any window.
QString applicationDisplayProblem();
