#pragma once

#include <QHash>
#include <QImage>
#include <QString>

#include <functional>

// What a picture drawn in pieces needs whole for any of its pieces (a code card's bitmap for
// its blur areas, the redaction of that bitmap: tens of megabytes for a long card): made for
// the first piece that needs it and kept for the others, so a picture drawn in a thousand strips
// makes it once. A drawing owns its inputs (an export for as long as it runs) and hands them to
// the painters of a piece by making them the thread's current ones for that while (Scope); they
// go when the drawing drops them. Painters ask `image`; with no drawing's inputs current (a
// paint on screen), they get what `make` makes, kept by nobody.
class DrawingInputs {
public:
    // The inputs the painters of this thread find for the scope's lifetime; null for none.
    class Scope {
    public:
        explicit Scope(DrawingInputs* inputs);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        DrawingInputs* m_previous;
    };

    static DrawingInputs* current();
    // The image kept under `key` by the current inputs, made by `make` and kept the first time;
    // made every time when no inputs are current. A null image is not kept.
    static QImage image(const QString& key, const std::function<QImage()>& make);

    void clear() { m_images.clear(); }

private:
    QHash<QString, QImage> m_images;
};
