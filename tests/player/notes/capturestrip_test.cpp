/*
 * Tests which captures are marked for a playback position, first as a plain function and then in
 * the real QML strip shown in a window. The window tests write PNG files and database rows, load
 * them into the player model and only then show the strip. They find items by object name and
 * check their properties, the seeks that reach the player and the rows left in the store. Cells,
 * pictures and the height animation need the event loop, so those checks wait up to a ceiling.
 * Screenshots are saved to be looked at and are not compared.
 */
#include "player/fakecaptureservice.h"
#include "player/notes/capturestripmodel.h"
#include "player/playerfixture.h"
#include "support/waitceiling.h"

#include <QDir>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

namespace quillora {
namespace {

CapturedFrame captureAt(const QString &id, double seconds)
{
    return CapturedFrame{id, "video", seconds, "/captures/" + id + ".png", std::nullopt, std::nullopt, 1};
}

// The marked captures are those with the latest time that is not after the position, and captures
// sharing that time are marked together. At 29.99 the latest time is 10, so "a" and "b" are
// marked; at 30 the mark moves to "c" and stays there for any later position. Before the first
// capture, and for NaN, nothing is marked, but the result still has one entry for each capture.
TEST(CaptureStripMarksTest, TheCapturesOfThePlaybackPositionAreMarked)
{
    const std::vector<CapturedFrame> captures = {captureAt("a", 10), captureAt("b", 10), captureAt("c", 30)};
    struct Case {
        double seconds;
        std::vector<bool> marks;
    };
    const Case cases[] = {
        {0, {false, false, false}},   {9.99, {false, false, false}}, {10, {true, true, false}},
        {20, {true, true, false}},    {29.99, {true, true, false}},  {30, {false, false, true}},
        {5000, {false, false, true}}, {std::nan(""), {false, false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(CaptureStripModel::currentMarks(captures, c.seconds), c.marks);
    }
    EXPECT_TRUE(CaptureStripModel::currentMarks({}, 3).empty());
}

// The strip in a small window of its own over a player model whose captures are
// real PNG files (one of them missing).
class CaptureStripTest : public test::PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        nextCaptureService = std::make_unique<test::FakeCaptureService>(*db);
        // The pointer is taken before makeModel(), while the fixture still holds the service. The
        // cast is valid because the line above created exactly this type.
        captures = static_cast<test::FakeCaptureService *>(nextCaptureService.get());
        model = makeModel();
        model->openLocalFile(QUrl::fromLocalFile(makeFile("lecture.mp4")));
        videoId = model->currentVideo()->id;
    }

    // An invalid colour stores the row but writes no file, which gives a capture whose picture is
    // missing. Otherwise the id is drawn on the picture, so the captures can be told apart in a
    // screenshot.
    void addCapture(const QString &id, double at, QColor colour, std::optional<QString> annotation = std::nullopt)
    {
        const QString path = home.path() + "/captures/" + id + ".png";
        if (colour.isValid()) {
            QImage image(320, 180, QImage::Format_RGB32);
            image.fill(colour);
            QPainter painter(&image);
            painter.setPen(Qt::white);
            painter.setFont(QFont(QString(), 48));
            painter.drawText(image.rect(), Qt::AlignCenter, id);
            painter.end();
            // QImage::save() does not create folders, so this must come before it.
            QDir().mkpath(home.path() + "/captures");
            ASSERT_TRUE(image.save(path));
        }
        ASSERT_TRUE(db->insertCapturedFrame(CapturedFrame{id, videoId, at, path, std::nullopt, annotation, 1}).ok());
    }

    // A white page with the strip along its top at the strip's own height.
    std::unique_ptr<QQuickView> showStrip()
    {
        const QString host = home.path() + "/StripHost.qml";
        test::writeFile(host, "import QtQuick\n"
                              "import Quillora.Player\n"
                              "Rectangle {\n"
                              "    id: host\n"
                              "    required property QtObject viewModel\n"
                              "    color: \"white\"\n"
                              "    VisualTimelineView { objectName: \"strip\"; width: host.width; height: implicitHeight; viewModel: host.viewModel }\n"
                              "}\n");
        auto view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The host marks viewModel as required, so it has to be set before setSource() creates the
        // root object.
        view->setInitialProperties({{"viewModel", QVariant::fromValue<QObject *>(model.get())}});
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(640, 150);
        view->setSource(QUrl::fromLocalFile(host));
        // Turns QML loading errors into test failures with their text, which would otherwise show
        // only as a missing root object.
        for (const QQmlError &error : view->errors())
            ADD_FAILURE() << error.toString().toStdString();
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get(), test::waitCeiling()));
        return view;
    }

    // Delegates hang in the item tree only, not below their view as QObjects.
    static void collectCells(QQuickItem *item, QList<QQuickItem *> &found)
    {
        // Hidden cells are left out, so the number found is the number of captures on show. The
        // walk goes on below a match as well.
        if (item->objectName() == QLatin1String("captureCell") && item->isVisible())
            found.append(item);
        for (QQuickItem *child : item->childItems())
            collectCells(child, found);
    }

    static QList<QQuickItem *> cells(QQuickView &view)
    {
        QList<QQuickItem *> found;
        collectCells(view.rootObject(), found);
        // The order in the item tree need not follow time, and the tests address cells by index.
        std::sort(found.begin(), found.end(),
                  [](QQuickItem *a, QQuickItem *b) { return a->property("timestampSeconds").toDouble() < b->property("timestampSeconds").toDouble(); });
        return found;
    }

    // The search goes down the QObject tree from `root`. For a part of a capture, pass the cell
    // itself: each cell has parts with the same names, and cells cannot be reached from the view's
    // root this way.
    static QQuickItem *named(QQuickItem *root, const char *name)
    {
        auto *found = root->findChild<QQuickItem *>(QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    static QString saveScreenshot(QQuickView &view, const QString &name)
    {
        // The macro must be a string literal, as it is joined to the "/" below at compile time.
        QDir().mkpath(QStringLiteral(QUILLORA_SCREENSHOT_DIR));
        const QString path = QStringLiteral(QUILLORA_SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
        EXPECT_TRUE(view.grabWindow().save(path)) << path.toStdString();
        return path;
    }

    test::FakeCaptureService *captures = nullptr;
    QString videoId;
};

TEST_F(CaptureStripTest, TheStripMarksTheCurrentCapturesAndShowsWhatEachHas)
{
    addCapture("A", 10, QColor("#3465a4"));
    addCapture("B", 10, QColor("#4e9a06"), QStringLiteral("$$x^2$$"));
    // No file is written for this one. Its time of 65.9 also shows that labels drop the fraction:
    // "1:05", not "1:06".
    addCapture("C", 65.9, QColor());
    addCapture("D", 3725, QColor("#a40000"));
    model->loadCapturedFrames();
    model->setCurrentTime(20);
    auto view = showStrip();
    ASSERT_TRUE(view->rootObject());
    EXPECT_EQ(named(view->rootObject(), "headerText")->property("text").toString(), QStringLiteral("Captures (4)"));

    QList<QQuickItem *> shown;
    // The cells appear while events are handled. The lambda stores what it found on each try, so
    // `shown` holds the latest result when the wait ends.
    QTest::qWaitFor([&] { return (shown = cells(*view)).size() == 4; }, test::waitCeiling());
    ASSERT_EQ(shown.size(), 4);
    struct Expected {
        const char *label;
        bool current;
        bool annotated;
        bool thumbnail;
    };
    // With playback at 20, the two captures at 10 are current. Hours appear only when needed: 3725
    // is 3600 + 120 + 5, so "1:02:05".
    const Expected expected[] = {
        {"0:10", true, false, true}, {"0:10", true, true, true}, {"1:05", false, false, false}, {"1:02:05", false, false, true}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        QQuickItem *cell = shown[i];
        EXPECT_EQ(named(cell, "timeLabel")->property("text").toString(), QString::fromUtf8(expected[i].label));
        EXPECT_EQ(cell->property("isCurrent").toBool(), expected[i].current);
        EXPECT_EQ(named(cell, "annotationMark")->isVisible(), expected[i].annotated);
        // The delete button is shown only on a cell whose picture has loaded, which happens some
        // time after the cell appears, hence the wait.
        EXPECT_TRUE(QTest::qWaitFor([&] { return named(cell, "deleteButton")->isVisible() == expected[i].thumbnail; }, test::waitCeiling()));
        // The image comes from a file URL of the absolute path.
        const QUrl source = named(cell, "thumbnail")->property("source").toUrl();
        EXPECT_TRUE(source.isLocalFile()) << source.toString().toStdString();
    }
    EXPECT_EQ(named(shown[3], "seekItem")->property("text").toString(), QStringLiteral("Seek to 1:02:05"));
    saveScreenshot(*view, QStringLiteral("capture-strip"));

    // A click on the capture without a picture still seeks.
    player->seeks.clear();
    // The point is given inside the cell and mapped to the scene, which matches window coordinates
    // here. The seek must use the exact 65.9 and not the 65 seconds on the label.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, shown[2]->mapToScene(QPointF(60, 40)).toPoint());
    EXPECT_EQ(player->seeks, std::vector<double>({65.9}));
    // The mark follows the playback position.
    model->setCurrentTime(70);
    // 70 lies between 65.9 and 3725, so the mark leaves the captures at 10 and moves to this one.
    EXPECT_TRUE(shown[2]->property("isCurrent").toBool());
    EXPECT_FALSE(shown[0]->property("isCurrent").toBool());
}

TEST_F(CaptureStripTest, CollapsingKeepsOnlyTheHeaderAndClearAllDeletesEveryCapture)
{
    addCapture("A", 10, QColor("#3465a4"));
    addCapture("B", 20, QColor("#4e9a06"));
    addCapture("C", 30, QColor("#a40000"));
    model->loadCapturedFrames();
    auto view = showStrip();
    ASSERT_TRUE(view->rootObject());
    QQuickItem *list = named(view->rootObject(), "captureList");
    QQuickItem *clearAll = named(view->rootObject(), "clearAllButton");
    QQuickItem *strip = named(view->rootObject(), "strip");
    // Read before collapsing, as the full height is what the shrunken strip is measured against.
    const qreal expandedHeight = strip->height();

    // Emits the button's signal directly, so the test does not depend on where the button lies.
    QMetaObject::invokeMethod(named(view->rootObject(), "collapseButton"), "clicked");
    // The list and the button hide at once, while the height takes time, so only the height is
    // waited for.
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(clearAll->isVisible());
    EXPECT_EQ(named(view->rootObject(), "headerText")->property("text").toString(), QStringLiteral("Captures (3)"));
    // The height eases to the header's within 0.2 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return strip->height() < expandedHeight / 3; }, test::waitCeiling()));
    saveScreenshot(*view, QStringLiteral("capture-strip-collapsed"));

    // Expands the strip again, because the button to clear all captures is hidden while it is
    // collapsed.
    QMetaObject::invokeMethod(named(view->rootObject(), "collapseButton"), "clicked");
    ASSERT_TRUE(clearAll->isVisible());
    QMetaObject::invokeMethod(clearAll, "clicked");
    // Clearing must reach all four places: the picture files, the stored rows, the model's list
    // and the count in the header.
    EXPECT_EQ(captures->deletedImages.size(), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM captured_frames"), 0);
    EXPECT_TRUE(model->capturedFrames().empty());
    EXPECT_EQ(named(view->rootObject(), "headerText")->property("text").toString(), QStringLiteral("Captures (0)"));
}

} // namespace
} // namespace quillora
