#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// Our own symbol icons, looked up by the system-symbol names the views use
// ("viewfinder.rectangular", "gearshape.fill", ...). They are drawn in the text colour of
// the current palette (or a tint), so they read on light and dark themes alike and need no
// icon theme.
namespace Icons {
bool hasSymbol(const QString& name);
// An empty icon when the name is unknown and the icon theme has nothing close either.
QIcon symbol(const QString& name);
QIcon symbol(const QString& name, const QColor& tint);
} // namespace Icons
