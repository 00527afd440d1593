/*
 * Checks drawing marks over a captured frame at three levels: the model that turns presses, moves
 * and releases into annotations, the geometry and painting of those marks, and the QML sheet
 * driven by real mouse events. A press only fixes the start; once the pointer is far enough away a
 * preview exists, and the release turns it into a counted mark. Tool, colour and label text are
 * state of the model, so a test sets them before the step that reads them. The sheet tests look
 * items up by object name and watch the save signal, whose argument is the model's description of
 * the marks.
 */
#include "capture/annotationcanvas.h"
#include "capture/annotationgeometry.h"
#include "capture/annotationoverlaymodel.h"
#include "capture/annotationpainter.h"
#include "sheethost.h"
#include "support/screenshot.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace quillora {
namespace {

using namespace Qt::Literals::StringLiterals;
using Tool = AnnotationTool;

// A drag from `from` to `to` through one point halfway.
void drag(AnnotationOverlayModel &model, QPointF from, QPointF to)
{
    // Both moves come before the release, as with a real pointer. The points must lie at least 5
    // apart, or the model takes this for a click and adds nothing.
    model.press(from);
    model.move((from + to) / 2);
    model.move(to);
    model.release(to);
}

TEST(AnnotationOverlayModel, ClicksAndShortDragsAddNothingWithAnyTool)
{
    // The label text is filled in for every tool, so the text tool cannot pass merely because it
    // had nothing to write.
    for (Tool tool : allAnnotationTools) {
        SCOPED_TRACE(annotationToolName(tool).toStdString());
        AnnotationOverlayModel model;
        model.setCurrentTool(tool);
        model.setAnnotationText(u"note"_s);
        model.press({50, 50});
        model.release({50, 50});
        // 3 + 4 = 5 only along both axes; each step alone stays under 5.
        model.press({50, 50});
        // The pointer travels 3 and then 5 points, 8 in all, yet never gets more than 4 from the
        // press. Distance is therefore measured from the press point and not added up along the
        // way.
        model.move({53, 50});
        model.move({50, 54});
        EXPECT_FALSE(model.isDragging());
        EXPECT_FALSE(model.preview());
        // The release is 4 points from the press, so it must not complete a mark either.
        model.release({54, 50});
        EXPECT_EQ(model.count(), 0);
        EXPECT_EQ(model.countText(), u"0 annotations"_s);
    }
}

TEST(AnnotationOverlayModel, ADragRunsFromThePressPointOncePastFivePoints)
{
    AnnotationOverlayModel model;
    // The signal stands for changes to the finished marks. It must stay silent while only the
    // preview changes, which is checked before the release.
    QSignalSpy counts(&model, &AnnotationOverlayModel::annotationsChanged);
    model.press({10, 10});
    model.move({13, 13}); // 4.2 points away: nothing yet
    EXPECT_FALSE(model.dragStart());
    // 4 across and 3 down give the square root of 25, so the limit of 5 is inclusive. The drag
    // then starts at the press point, not where the limit was reached.
    model.move({14, 13}); // exactly 5
    ASSERT_TRUE(model.dragStart());
    EXPECT_EQ(*model.dragStart(), QPointF(10, 10));
    EXPECT_EQ(*model.dragEnd(), QPointF(14, 13));
    model.move({80, 60});
    ASSERT_TRUE(model.preview());
    EXPECT_EQ(model.preview()->end, QPointF(80, 60));
    // The preview is drawn, not counted.
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(model.countText(), u"0 annotations"_s);
    EXPECT_TRUE(counts.isEmpty());

    // Released off the canvas: the real point is kept, and the drag points are cleared.
    model.release({-40, 900});
    ASSERT_EQ(model.count(), 1);
    const Annotation &made = model.annotations().front();
    EXPECT_EQ(made.start, QPointF(10, 10));
    EXPECT_EQ(made.end, QPointF(-40, 900));
    EXPECT_EQ(made.tool, Tool::arrow);
    EXPECT_EQ(made.colorIndex, 0);
    // Tools other than text leave the label unset, which differs from the empty string that a
    // label drawn with an empty field gets.
    EXPECT_FALSE(made.text);
    EXPECT_FALSE(made.id.isNull());
    EXPECT_FALSE(model.dragStart());
    EXPECT_FALSE(model.dragEnd());
    EXPECT_EQ(model.countText(), u"1 annotation"_s);
}

TEST(AnnotationOverlayModel, LabelsTakeTheFieldTextAtRelease)
{
    AnnotationOverlayModel model;
    model.setCurrentTool(Tool::text);
    model.setAnnotationText(u"first"_s);
    model.press({0, 0});
    model.move({40, 40});
    // The text changes in mid-drag, and the preview must already show the new one.
    model.setAnnotationText(u"peak"_s);
    EXPECT_EQ(model.preview()->text, u"peak"_s);
    model.release({100, 60});
    // A finished mark keeps its own text, so later typing must not alter it.
    model.setAnnotationText(u"later"_s);
    EXPECT_EQ(model.annotations().back().text, u"peak"_s);
    EXPECT_EQ(model.annotations().back().end, QPointF(100, 60));

    // An empty field does not block the label. The mark is still made and counted, and the
    // description ends in "Label: " with nothing after it.
    model.setAnnotationText({});
    drag(model, {0, 0}, {30, 30});
    EXPECT_EQ(model.annotations().back().text, QString());
    EXPECT_EQ(model.count(), 2);
    EXPECT_EQ(model.description(), u"Annotations: Label: peak, Label: "_s);
}

TEST(AnnotationOverlayModel, TheDescriptionNamesEveryMarkInCreationOrder)
{
    struct Case {
        const char *name;
        std::vector<Tool> tools;
        QString description;
    };
    const Case cases[] = {
        {"none", {}, u""_s},
        {"an arrow and a box", {Tool::arrow, Tool::rectangle},
         u"Annotations: Arrow pointing to region, Box around region"_s},
        {"three", {Tool::highlight, Tool::circle, Tool::highlight},
         u"Annotations: Highlighted region, Circle highlighting area, Highlighted region"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AnnotationOverlayModel model;
        // The tool is set before each drag because a mark takes the tool current while it is
        // drawn. A repeated tool is named again each time and not merged.
        for (Tool tool : c.tools) {
            model.setCurrentTool(tool);
            drag(model, {10, 10}, {60, 70});
        }
        EXPECT_EQ(model.description(), c.description);
    }
}

TEST(AnnotationOverlayModel, UndoRemovesTheNewestAndClearAllEverything)
{
    AnnotationOverlayModel model;
    drag(model, {0, 0}, {10, 10});
    model.setCurrentTool(Tool::circle);
    drag(model, {0, 0}, {20, 20});
    model.setCurrentColor(3);
    drag(model, {0, 0}, {30, 30});
    // Three marks become two. Both that could be last are circles, so the colour tells them apart:
    // 0 means the newest, drawn with colour 3, was the one removed.
    model.undo();
    ASSERT_EQ(model.count(), 2);
    EXPECT_EQ(model.annotations().back().tool, Tool::circle);
    EXPECT_EQ(model.annotations().back().colorIndex, 0);
    model.undo();
    model.undo();
    EXPECT_EQ(model.count(), 0);
    model.undo(); // nothing left: no effect
    EXPECT_EQ(model.description(), QString());

    // The undos above emptied the model, so a fresh mark is needed for clearAll to have something
    // to remove.
    drag(model, {0, 0}, {30, 30});
    model.clearAll();
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(model.description(), QString());
}

TEST(AnnotationOverlayModel, OnlyAbsolutePathsBecomeLocalFileImages)
{
    struct Case {
        QString path;
        QUrl url;
    };
    // A plain absolute path becomes a file URL with its .. steps resolved, so
    // /data/captures/../A.png gives /data/A.png. Web and resource addresses, relative paths and
    // the empty path give an empty URL, so none of them reaches the image loader through this
    // function.
    const Case cases[] = {
        {u"/data/captures/A.png"_s, QUrl(u"file:///data/captures/A.png"_s)},
        {u"/data/captures/../A.png"_s, QUrl(u"file:///data/A.png"_s)},
        {u"https://127.0.0.1:1/a.png"_s, {}},
        {u"qrc:/qt/qml/Quillora/Capture/qml/ToolSheet.qml"_s, {}},
        {u"captures/A.png"_s, {}},
        {u""_s, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(AnnotationOverlayModel::localImageUrl(c.path), c.url);
    }
}

TEST(AnnotationGeometry, RectanglesArrowHeadsAndOutlines)
{
    // The same rectangle must result whichever corner the drag starts from, with width and height
    // never negative.
    EXPECT_EQ(annotationDragRect({10, 20}, {50, 80}), QRectF(10, 20, 40, 60));
    EXPECT_EQ(annotationDragRect({50, 80}, {10, 20}), QRectF(10, 20, 40, 60));
    EXPECT_EQ(annotationDragRect({50, 20}, {10, 80}), QRectF(10, 20, 40, 60));

    struct HeadCase {
        const char *name;
        QPointF start;
        QPointF end;
        QPointF first;
        QPointF second;
    };
    // Each stroke of the head is 12 long and lies 30 degrees off the shaft, so it reaches about
    // 10.39 back along the shaft and 6 to the side. An arrow ending at (100, 0) gets strokes to
    // about (89.61, 6) and (89.61, -6).
    const double c = 12 * std::cos(M_PI / 6), s = 12 * std::sin(M_PI / 6);
    // The two strokes keep their order relative to the shaft, so their signs swap when the arrow
    // points left. Without a shaft there is no direction, and the head points right.
    const HeadCase heads[] = {
        {"rightward", {0, 0}, {100, 0}, {100 - c, s}, {100 - c, -s}},
        {"no shaft", {50, 50}, {50, 50}, {50 - c, 50 + s}, {50 - c, 50 - s}},
        {"leftward, head at the release point", {100, 0}, {0, 0}, {c, -s}, {c, s}},
        {"downward", {0, 0}, {0, 100}, {-s, 100 - c}, {s, 100 - c}},
    };
    for (const HeadCase &h : heads) {
        SCOPED_TRACE(h.name);
        const auto lines = annotationArrowHead(h.start, h.end);
        EXPECT_EQ(lines[0].p1(), h.end);
        EXPECT_EQ(lines[1].p1(), h.end);
        EXPECT_NEAR(lines[0].length(), 12, 1e-9);
        EXPECT_NEAR(lines[0].p2().x(), h.first.x(), 1e-9);
        EXPECT_NEAR(lines[0].p2().y(), h.first.y(), 1e-9);
        EXPECT_NEAR(lines[1].p2().x(), h.second.x(), 1e-9);
        EXPECT_NEAR(lines[1].p2().y(), h.second.y(), 1e-9);
    }

    EXPECT_EQ(annotationOutlineRect({10, 20, 40, 60}), QRectF(11, 21, 38, 58));
    EXPECT_EQ(annotationOutlineRect({10, 20, 0, 0}), QRectF(10, 20, 0, 0));
}

// The outlines' outer edge touches the drag rectangle and goes no further.
TEST(AnnotationPainter, OutlinesLieInsideTheirRectangle)
{
    // QRect's right and bottom are the last pixels inside, here 79 and 69. That is why the drag
    // starts at bottomRight plus (1, 1), which is the true corner (80, 70), and runs backwards to
    // the top left.
    const QRect rect(20, 30, 60, 40);
    for (Tool tool : {Tool::rectangle, Tool::circle}) {
        SCOPED_TRACE(annotationToolName(tool).toStdString());
        QImage image(120, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        {
            // The inner scope ends the painter before any pixel is read.
            QPainter painter(&image);
            paintAnnotation(painter, {QUuid::createUuid(), tool, rect.bottomRight() + QPoint(1, 1), rect.topLeft(), 0,
                                      std::nullopt},
                            Qt::white);
        }
        // The ellipse touches its rectangle only at the middle of each side, so probing there lets
        // the same checks serve both tools.
        const int midY = rect.center().y();
        const int midX = rect.center().x();
        // The limits lie well apart, so slight smoothing at an edge passes while a half-covered
        // pixel satisfies neither.
        const auto lit = [&](int x, int y) { return qRed(image.pixel(x, y)) > 200; };
        const auto dark = [&](int x, int y) { return qRed(image.pixel(x, y)) < 20; };
        EXPECT_TRUE(lit(rect.left(), midY));
        // The left side is lit at 20 and 21 and dark at 19 and 22, which fixes the line at exactly
        // 2 pixels, all inside.
        EXPECT_TRUE(lit(rect.left() + 1, midY));
        EXPECT_TRUE(dark(rect.left() - 1, midY));
        EXPECT_TRUE(dark(rect.left() + 2, midY));
        EXPECT_TRUE(lit(rect.right(), midY));
        EXPECT_TRUE(dark(rect.right() + 1, midY));
        EXPECT_TRUE(lit(midX, rect.top()));
        EXPECT_TRUE(dark(midX, rect.top() - 1));
        EXPECT_TRUE(lit(midX, rect.bottom()));
        EXPECT_TRUE(dark(midX, rect.bottom() + 1));
    }
}

// A slide to draw on, written as a PNG file.
QString writeSlide(const QString &folder)
{
    QImage slide(800, 450, QImage::Format_RGB32);
    slide.fill(QColor(245, 245, 240));
    QPainter painter(&slide);
    painter.setPen(QColor(30, 30, 60));
    QFont font = painter.font();
    font.setPixelSize(40);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 40, 800, 60), Qt::AlignCenter, u"Gradient descent"_s);
    font.setPixelSize(26);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(QRect(80, 150, 640, 200), Qt::AlignLeft,
                     u"\u2022 Start from a guess\n\u2022 Step against the gradient\n\u2022 Stop when the loss is flat"_s);
    // Painting is ended explicitly, so the slide is complete and no longer in use by a painter
    // when it is saved.
    painter.end();
    const QString path = folder + u"/slide.png"_s;
    EXPECT_TRUE(slide.save(path));
    return path;
}

// Opens the annotation sheet over a freshly written slide and sends it mouse events. Each test
// gets its own folder, slide and host, and every sheet it opens gets a new signal spy.
class AnnotationOverlayViewTest : public ::testing::Test {
protected:
    // The path is read when the sheet opens, so a test can change `slidePath` first. The spy is
    // replaced each time and counts from 0; if opening fails it keeps its former value, so tests
    // check the sheet before using it.
    std::unique_ptr<QQuickWindow> openSheet()
    {
        auto sheet = host.open(u"AnnotationOverlay.qml"_s, {{u"imagePath"_s, slidePath}});
        if (sheet)
            saves = std::make_unique<QSignalSpy>(sheet.get(), SIGNAL(save(QString)));
        return sheet;
    }
    // The model is found by object name among the sheet's children and lives no longer than the
    // sheet. The result is null if there is none.
    AnnotationOverlayModel *model(QQuickWindow &sheet)
    {
        return sheet.findChild<AnnotationOverlayModel *>(u"annotationModel"_s);
    }
    // A drag with the real mouse over the canvas, in its own points.
    void dragOnCanvas(QQuickWindow &sheet, QPoint from, QPoint to, bool release = true)
    {
        // Mouse events take window coordinates, so the canvas's own origin is added to both
        // points. With `release` false the button stays down, and the caller must send the release
        // itself.
        QQuickItem *canvas = test::namedItem(sheet, u"annotationCanvas"_s);
        const QPoint origin = canvas->mapToScene({0, 0}).toPoint();
        QTest::mousePress(&sheet, Qt::LeftButton, {}, origin + from);
        QTest::mouseMove(&sheet, origin + (from + to) / 2);
        QTest::mouseMove(&sheet, origin + to);
        if (release)
            QTest::mouseRelease(&sheet, Qt::LeftButton, {}, origin + to);
    }
    // Clicks the button as a user would, so the link from the tool buttons to the model is tested
    // as well.
    void chooseTool(QQuickWindow &sheet, const QString &name)
    {
        test::clickItem(test::namedItem(sheet, u"tool:"_s + name));
    }

    QTemporaryDir folder;
    // Initialised after `folder`, which must already exist when the slide is written into it.
    // Swapping the two members would break this.
    QString slidePath = writeSlide(folder.path());
    test::SheetHost host;
    std::unique_ptr<QSignalSpy> saves;
};

TEST_F(AnnotationOverlayViewTest, ADragShowsItsPreviewThenBecomesAMark)
{
    auto sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->size(), QSize(650, 550));
    EXPECT_EQ(sheet->title(), u"Annotate Frame"_s);
    AnnotationOverlayModel *overlay = model(*sheet);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->currentTool(), Tool::arrow);
    EXPECT_FALSE(test::namedItem(*sheet, u"undoButton"_s)->isEnabled());
    EXPECT_FALSE(test::namedItem(*sheet, u"labelRow"_s)->isVisible());

    chooseTool(*sheet, u"Rectangle"_s);
    // The button is kept down so that the state in mid-drag can be examined: a preview exists
    // while the visible count is still 0.
    dragOnCanvas(*sheet, {100, 80}, {220, 160}, false);
    ASSERT_TRUE(overlay->preview());
    EXPECT_EQ(overlay->preview()->start, QPointF(100, 80));
    EXPECT_EQ(test::namedItem(*sheet, u"countLabel"_s)->property("text").toString(), u"0 annotations"_s);
    // Released where the last move ended, so the finished mark must have the same end as the
    // preview.
    QTest::mouseRelease(sheet.get(), Qt::LeftButton, {},
                        test::namedItem(*sheet, u"annotationCanvas"_s)->mapToScene({220, 160}).toPoint());
    ASSERT_EQ(overlay->count(), 1);
    EXPECT_EQ(overlay->annotations().front().tool, Tool::rectangle);
    EXPECT_EQ(overlay->annotations().front().end, QPointF(220, 160));
    EXPECT_EQ(test::namedItem(*sheet, u"countLabel"_s)->property("text").toString(), u"1 annotation"_s);
    EXPECT_TRUE(test::namedItem(*sheet, u"undoButton"_s)->isEnabled());

    // A click adds nothing.
    QTest::mouseClick(sheet.get(), Qt::LeftButton, {},
                      test::namedItem(*sheet, u"annotationCanvas"_s)->mapToScene({50, 50}).toPoint());
    EXPECT_EQ(overlay->count(), 1);

    // Saving sends the description exactly once and also closes the sheet.
    test::clickItem(test::namedItem(*sheet, u"saveButton"_s));
    ASSERT_EQ(saves->size(), 1);
    EXPECT_EQ(saves->at(0).at(0).toString(), u"Annotations: Box around region"_s);
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(AnnotationOverlayViewTest, TheLabelRowComesAndGoesWithTheTextTool)
{
    auto sheet = openSheet();
    ASSERT_TRUE(sheet);
    chooseTool(*sheet, u"Text"_s);
    QQuickItem *row = test::namedItem(*sheet, u"labelRow"_s);
    EXPECT_TRUE(row->isVisible());
    QQuickItem *field = test::namedItem(*sheet, u"labelField"_s);
    EXPECT_EQ(field->property("placeholderText").toString(), u"Label text..."_s);
    EXPECT_LE(field->width(), 300);
    // The text is set on the field, not on the model, so the last check also proves that it
    // reaches the model. Hiding the row must not clear it.
    field->setProperty("text", u"minimum"_s);
    chooseTool(*sheet, u"Circle"_s);
    EXPECT_FALSE(row->isVisible());
    chooseTool(*sheet, u"Text"_s);
    EXPECT_TRUE(row->isVisible());
    EXPECT_EQ(field->property("text").toString(), u"minimum"_s);
    EXPECT_EQ(model(*sheet)->annotationText(), u"minimum"_s);
}

TEST_F(AnnotationOverlayViewTest, ClosingWithoutSaveReportsNothingAndTheImageIsNeverWritten)
{
    // Read before any sheet opens. Should the file be unreadable, this is empty and the comparison
    // at the end fails.
    const QByteArray bytes = [&] {
        QFile file(slidePath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // The time catches a rewrite that happens to produce the same bytes.
    const QDateTime modified = QFileInfo(slidePath).lastModified();
    // Each button gets a new sheet with a mark drawn on it, so cancelling and closing have
    // something to throw away. Only the save button may send the signal.
    for (const char *button : {"cancelButton", "closeButton", "saveButton"}) {
        SCOPED_TRACE(button);
        auto sheet = openSheet();
        ASSERT_TRUE(sheet);
        dragOnCanvas(*sheet, {40, 40}, {200, 120});
        test::clickItem(test::namedItem(*sheet, QString::fromLatin1(button)));
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(saves->size(), qstrcmp(button, "saveButton") == 0 ? 1 : 0);
    }
    QFile file(slidePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    EXPECT_EQ(QFileInfo(slidePath).lastModified(), modified);
}

TEST_F(AnnotationOverlayViewTest, AMissingImageLeavesTheCanvasBlackAndSaveWorking)
{
    // Changed before the sheet opens, so it is given a path with no file behind it.
    slidePath = folder.path() + u"/gone.png"_s;
    auto sheet = openSheet();
    ASSERT_TRUE(sheet);
    test::clickItem(test::namedItem(*sheet, u"saveButton"_s));
    ASSERT_EQ(saves->size(), 1);
    // With nothing drawn the description is empty, but the signal is still sent.
    EXPECT_EQ(saves->at(0).at(0).toString(), QString());
}

TEST_F(AnnotationOverlayViewTest, ScreenshotOfEveryToolOverASlide)
{
    auto sheet = openSheet();
    ASSERT_TRUE(sheet);
    // The arrow needs no choice of tool or colour, since a new sheet starts with that tool and
    // colour 0. A chosen colour stays until another swatch is clicked, so the label further down
    // returns to swatch 0 explicitly.
    dragOnCanvas(*sheet, {80, 260}, {190, 200});
    chooseTool(*sheet, u"Circle"_s);
    test::clickItem(test::namedItem(*sheet, u"swatch:1"_s));
    dragOnCanvas(*sheet, {200, 160}, {420, 215});
    chooseTool(*sheet, u"Rectangle"_s);
    test::clickItem(test::namedItem(*sheet, u"swatch:2"_s));
    dragOnCanvas(*sheet, {120, 40}, {530, 95});
    chooseTool(*sheet, u"Highlight"_s);
    test::clickItem(test::namedItem(*sheet, u"swatch:3"_s));
    dragOnCanvas(*sheet, {130, 225}, {470, 255});
    chooseTool(*sheet, u"Text"_s);
    test::clickItem(test::namedItem(*sheet, u"swatch:0"_s));
    test::namedItem(*sheet, u"labelField"_s)->setProperty("text", u"key idea"_s);
    // This drag has no height, but its 60 points of length are enough to make a mark.
    dragOnCanvas(*sheet, {480, 300}, {540, 300});
    EXPECT_EQ(model(*sheet)->count(), 5);
    // Lets the event loop run for a moment, so the last mark can be drawn before the window is
    // captured.
    QTest::qWait(50);
    test::saveScreenshot(*sheet, u"annotation-every-tool"_s);
}

} // namespace
} // namespace quillora
