#pragma once

#include <QObject>

class Config;
class ImageConfig;

// What a palette, its canvas and its tools see of the application that opened it: the settings
// rows in force when a save runs. The application context implements it, so the palette and the
// tools never depend on the application layer; a QObject, so a palette notices when it is gone.
// No tool reads it: the canvas input hands it unchanged to every tool operation.
class PaletteHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Either may be null when the settings could not be loaded.
    virtual Config* config() const = 0;
    virtual ImageConfig* imageConfig() const = 0;
};
