#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>

// What a picture drawn in pieces needs whole for any of its pieces (a code card's bitmap for
// its blur areas, the redaction of that bitmap: tens of megabytes for a long card): made once
// and kept for every piece, so a picture drawn in a thousand strips makes it once. A drawing
// owns its inputs (an export for as long as it runs) and hands them to the painters of a piece
// by making them the thread's current ones for that while (Scope); they go when the drawing
// drops them. Painters ask `image`; with no drawing's inputs current (a paint on screen), they
// get what `make` makes, kept by nobody.
//
// An input can take a long while to make (a long card's bitmap and its blur): a drawing that
// must not hold its thread that long gathers them. While gathering, `image` makes nothing: it
// notes the maker under its key and answers a null image, so a piece drawn then may have holes
// and is to be drawn again once what it lacked is kept. The drawing runs the makers elsewhere
// (`Maker` must therefore hold by value all it reads, and share nothing unguarded)
// with `makeAll`, and keeps what they make (`keep`); one input may be made from another, so a
// piece may lack something again the next time it is drawn.
//
// A drawing that is dropped while its makers run (the palette closed, the document changed, the
// process ending) stops them: no maker starts after the stop, and a long one looks at
// `stopRequested` between its steps (the stripes of rows of a card's bitmap) and returns a null
// image at once, which nobody keeps. Shorter ones (a blur, a shadow's corners) run to their end.
class DrawingInputs {
public:
    using Maker = std::function<QImage()>;
    struct Missing {
        QString key;
        Maker make;
    };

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
    // The image kept under `key` by the current inputs, made by `make` and kept the first time
    // (noted and not made while they gather); made every time when no inputs are current. What
    // a maker makes is kept even when null (see `keep`), unless it stopped.
    static QImage image(const QString& key, const Maker& make);

    // Whether the maker running on this thread is to stop: its drawing has been dropped.
    static bool stopRequested();
    // Runs `makers` in order on this thread, each seeing `stop` through stopRequested. Once
    // `stop` is set the rest are not run: the list is then shorter, and its last image may be
    // one a maker gave up on; whoever set `stop` keeps none of them.
    static QList<QImage> makeAll(const QList<Maker>& makers, const std::atomic<bool>& stop);

    // From now until `clear`, notes instead of making.
    void gather();
    // What was asked for and is not kept since the last call, each key once.
    QList<Missing> takeMissing();
    // Kept even when null: what could not be made (too large to allocate) is not missing any
    // more, or a drawing that gathers until nothing is missing would never end. A piece that
    // asks for it fails (see `fail`).
    void keep(const QString& key, const QImage& image);

    // Says that the piece being drawn lacks a bitmap it needs, which could not be made (too
    // large to allocate): its pixels are not the picture's, and the drawing that owns the
    // current inputs is not to deliver them (a save or a copy fails, as any failed save). Asking
    // `image` for an input that could not be made says the same. With no inputs current (a paint
    // on screen) the paint just goes without.
    static void fail();
    // Whether a piece drawn with these inputs has failed since they were last cleared.
    bool hasFailed() const { return m_failed; }

    void clear();

private:
    QHash<QString, QImage> m_images;
    QList<Missing> m_missing;
    bool m_gathering = false;
    bool m_failed = false;
};
