// The annotation tools in a real palette window: pointer events on the canvas draw, select
// and reshape annotations, and a click on a selected label opens its editor.
#include "app/AppContext.h"
#include "document/DrawableArrow.h"
#include "document/DrawableRect.h"
#include "document/DrawableText.h"
#include "document/ImagePaletteContext.h"
#include "document/ShapeManager.h"
#include "document/Source.h"
#include "palette/ImageView.h"
#include "palette/PaletteWindow.h"
#include "platform/ModelContainer.h"
#include "platform/Spring.h"
#include "platform/UndoManager.h"
#include "shared/Alert.h"
#include "shared/Config.h"
#include "shared/Panels.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>
#include "../common/X11WaitBudget.h"

class TestToolsPalette : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<AppContext> m_app;
    QPointer<QWidget> m_window;
    ImagePaletteContext* m_ctx = nullptr;
    ImageView* m_view = nullptr;

    // Maps a canvas point to view pixels through the view's current canvas-to-view transform,
    // rounded to whole pixels, so tests can give positions in image coordinates.
    QPoint at(QPointF canvasPoint) const {
        return m_view->canvasToView().map(canvasPoint).toPoint();
    }
    // Presses, moves in five equal steps (for (100,100) to (220,160): (124,112), (148,124) and on
    // to the end) and releases; closing the undo group afterwards makes each drag its own undo
    // step.
    void dragOnCanvas(QPointF from, QPointF to) {
        QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, at(from));
        for (int i = 1; i <= 5; ++i)
            QTest::mouseMove(m_view, at(from + (to - from) * (i / 5.0)));
        QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, at(to));
        m_ctx->undoManager()->closeGroup();
    }
    // A single click, closed as its own undo step like a drag.
    void clickOnCanvas(QPointF point) {
        QTest::mouseClick(m_view, Qt::LeftButton, Qt::NoModifier, at(point));
        m_ctx->undoManager()->closeGroup();
    }

private Q_SLOTS:
    // Spring animations are turned off so geometry is final at once; alerts are ignored rather
    // than shown.
    void initTestCase() {
        setSpringAnimationsEnabled(false);
        setAlertHandler([](const QString&, const QString&) {});
    }

    // Runs before each test: a fresh app context on a store in the temporary directory, a 500×360
    // grey image in a palette fitted to 900×700, and a wait until the window is exposed.
    void init() {
        m_app = std::make_unique<AppContext>(
            ModelContainer::open(m_dir.filePath(QStringLiteral("tools.store")), nullptr), nullptr);
        QVERIFY(m_app->sharedModelContainer());
        m_app->setConfig(new Config(m_app.get()));
        m_app->setImageConfig(new ImageConfig(m_app.get()));
        QImage pixels(500, 360, QImage::Format_ARGB32_Premultiplied);
        pixels.fill(qRgb(200, 200, 200));
        m_ctx = new ImagePaletteContext("canvas tools-x11", new ImageSource(pixels),
                                        QDateTime::currentDateTime());
        fitPaletteSize(m_ctx, 900, 700);
        m_window = presentPalette(m_app.get(), m_ctx);
        QVERIFY(QTest::qWaitForWindowExposed(m_window, kWindowManagerBudget));
        m_view = m_window->findChild<ImageView*>();
        QVERIFY(m_view);
    }

    // Deletes the window before the app context it was presented from.
    void cleanup() {
        delete m_window.data();
        m_app.reset();
    }

    // The first drag gives the rect (100,100,120,60): 220−100 wide and 160−100 high.
    void drawMoveAndReshapeAnArrow() {
        m_ctx->selectBrush(std::make_shared<ArrowBrush>());
        dragOnCanvas({100, 100}, {220, 160});
        ShapeManager* shapes = m_ctx->shapeManager();
        QCOMPARE(shapes->shapeSet().size(), 1);
        auto arrow = std::dynamic_pointer_cast<DrawableArrow>(shapes->selectedShape());
        QVERIFY(arrow);
        QCOMPARE(arrow->rect(), QRectF(100, 100, 120, 60));

        // Back to the select tool: drag the end knob past the start.
        m_ctx->selectBrush(nullptr);
        dragOnCanvas({220, 160}, {60, 130});
        // Start and end points are relative to the rect's top-left, so they are added to it to get
        // canvas positions; the start stays put while the end moves past it.
        QCOMPARE(arrow->rect().topLeft() + arrow->startPoint(), QPointF(100, 100));
        QCOMPARE(arrow->rect().topLeft() + arrow->endPoint(), QPointF(60, 130));
        // And move the whole arrow by its shaft.
        dragOnCanvas({80, 115}, {90, 135});
        // The shaft drag moves by (10,20), taking the start from (100,100) to (110,120); the two
        // undos then revert the move and the reshape.
        QCOMPARE(arrow->rect().topLeft() + arrow->startPoint(), QPointF(110, 120));
        m_ctx->undoManager()->undo();
        m_ctx->undoManager()->undo();
        QCOMPARE(arrow->rect(), QRectF(100, 100, 120, 60));
    }

    void placeAndEditALabel() {
        m_ctx->selectBrush(std::make_shared<TextBrush>());
        clickOnCanvas({250, 200});
        auto label =
            std::dynamic_pointer_cast<DrawableText>(m_ctx->shapeManager()->selectedShape());
        QVERIFY(label);
        // The text tool clears itself after placing one label.
        QVERIFY(!m_ctx->brushManager()->brush());
        // The label's top-left lands 100 left of and 20 above the click.
        QCOMPARE(label->rect().topLeft(), QPointF(150, 180));
        // Already selected: one click opens the editor, and typing changes the label.
        clickOnCanvas({250, 190});
        QTRY_VERIFY(QApplication::activePopupWidget());
        // It sits beside the label, never over it.
        const QRect labelOnScreen(m_view->mapToGlobal(at(label->rect().topLeft())),
                                  m_view->mapToGlobal(at(label->rect().bottomRight())));
        QVERIFY(!QApplication::activePopupWidget()->geometry().intersects(labelOnScreen));
        // And it points at the label, wherever the pointer is.
        const QRect popup = QApplication::activePopupWidget()->geometry();
        // The popup overlaps the label horizontally.
        QVERIFY(popup.left() < labelOnScreen.right() && popup.right() > labelOnScreen.left());
        // It lies wholly above or wholly below the label.
        QVERIFY(popup.bottom() <= labelOnScreen.top() || popup.top() >= labelOnScreen.bottom());
        // Whichever side it is on, the gap to the label is under 40 pixels.
        QVERIFY(std::min(std::abs(labelOnScreen.top() - popup.bottom()),
                         std::abs(popup.top() - labelOnScreen.bottom())) < 40);
        auto* editor = QApplication::activePopupWidget()->findChild<QPlainTextEdit*>();
        QVERIFY(editor);
        QTest::keyClicks(editor, " now");
        // The typed text is appended to the label's existing text, and the label updates as it is
        // typed.
        QCOMPARE(label->text(), QString("Edit with click now"));
        QApplication::activePopupWidget()->close();
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }

    // Unlike the text tool, the rectangle tool stays selected, so two drags make two shapes.
    void rectangleToolKeepsDrawing() {
        m_ctx->selectBrush(std::make_shared<RectBrush>(DrawableColorType::stroke));
        dragOnCanvas({50, 50}, {150, 120});
        dragOnCanvas({200, 50}, {300, 120});
        QCOMPARE(m_ctx->shapeManager()->shapeSet().size(), 2);
        QVERIFY(m_ctx->brushManager()->brush());
    }
};

QTEST_MAIN(TestToolsPalette)
#include "tst_x11_annotation_palette.moc"
