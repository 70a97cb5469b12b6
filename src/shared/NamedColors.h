#pragma once

#include <QColor>
#include <QString>

// The named colours the colour tables and the models use ("red" is the default annotation
// colour, "blue" the inset card of a source without a theme colour). They follow the
// desktop's usual system palette rather than the pure primaries, which look harsh on shots.
namespace NamedColors {
QColor clear();
QColor black();
QColor white();
QColor gray();
QColor red();
QColor pink();
QColor orange();
QColor yellow();
QColor green();
QColor mint();
QColor teal();
QColor blue();
QColor indigo();
QColor cyan();
QColor purple();
QColor brown();

// By lower-case name ("clear", "black", ... "brown", "mint", "teal", "indigo"); an invalid
// colour for other names.
QColor byName(const QString& name);
// What a person calls a colour: the name of the nearest named colour, capitalised ("Red").
QString nameOf(const QColor& color);
} // namespace NamedColors
