/*
 * Runs the graph page in a real window with its web view and checks what a user sees and can do
 * there. A test fills the library, calls show, waits for the drawing to load and then acts by
 * pointer, key or model call, reading results from QML properties, the model, the database or
 * script run in the drawing. The page model sits between the view and the store and is held by the
 * fixture, so both sides can be compared. QML and the web page work asynchronously, so most checks
 * after an action wait for a condition up to a common ceiling.
 */
#include "graphpagefixture.h"
#include "support/eventually.h"
#include "support/qmltesting.h"
#include "support/screenshot.h"
#include "support/waitceiling.h"
#include "support/xtestpointer.h"
#include "viewfinding.h"

#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora {
namespace {

// The graph page in its sheet, over a real library and the page model the test holds.
class GraphViewTest : public test::GraphPageTest {
protected:
    void TearDown() override
    {
        // The window uses the page model and the library, so it goes first. The short wait lets
        // the event loop finish what the closing left pending before the base class tears down its
        // part.
        window.reset();
        QTest::qWait(50);
        GraphPageTest::TearDown();
    }

    // In v1 Grace meets COBOL, one connection. In v2 Grace, US Navy and Ada make three pairs. The
    // whole library therefore counts 4 entities and 4 connections, and v2 alone 3 and 3.
    void givenSmallLibrary()
    {
        addTitledVideo("v1", "How compilers work", 300);
        addTitledVideo("v2", "A history of computing", 200, "youtube:abcdefghijk");
        addPlaylist("p1", "Computing history", 0, {"v1", "v2"});
        addPlaylist("p2", "Later", 1);
        addEntity("grace", "Grace Hopper", "person", {"Amazing Grace"});
        addEntity("cobol", "COBOL", "tool");
        addEntity("navy", "US Navy", "company");
        addEntity("ada", "Ada Lovelace", "person");
        for (const char *v : {"v1", "v2"})
            appear("grace", v);
        appear("cobol", "v1");
        appear("navy", "v2");
        appear("ada", "v2");
    }

    // Fill the library before calling this, because the graph is loaded as the sheet opens. A
    // failed ASSERT in here returns to the test, which then goes on.
    void show()
    {
        page = makePage();
        window = test::createFromUrl(*engine,
                                     QUrl::fromLocalFile(QStringLiteral(QUILLORA_GRAPHPAGES_TEST_QML_DIR
                                                                        "/GraphSheetHost.qml")),
                                     {{QStringLiteral("model"), QVariant::fromValue(page.get())}});
        ASSERT_TRUE(window);
        ASSERT_TRUE(test::showAndWait(quickWindow()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet()->property("opened").toBool(); }, test::waitCeiling()));
    }

    // Dereferences the cast unchecked, so it may be used only after show has created the window.
    QQuickWindow &quickWindow() { return *qobject_cast<QQuickWindow *>(window.get()); }
    QObject *sheet() { return test::firstNamed<QObject>(window.get(), QStringLiteral("graphSheet")); }
    // Gives null when no item has the name, which one test uses to show that no web view exists.
    // Look items up afresh after a change that may replace them.
    QQuickItem *item(const char *name)
    {
        return test::firstNamed(quickWindow().contentItem(), QString::fromLatin1(name));
    }
    QObject *mergeSheet() { return test::firstNamed<QObject>(window.get(), QStringLiteral("entityMergeSheet")); }
    // Waits until `target` holds still from one frame to the next: a transition that
    // moves it, or the rows around it, has ended.
    bool waitUntilStill(QQuickItem *target)
    {
        // Starts as an empty rectangle, so an item with a size is not taken as still on the first
        // look.
        QRectF last;
        return QTest::qWaitFor(
            [&] {
                const QRectF now = target->mapRectToScene(target->boundingRect());
                const bool still = now == last;
                last = now;
                // The wait also ends well when waitForNextFrame returns false: if no new frame
                // comes, nothing is moving.
                return still || !test::waitForNextFrame(quickWindow());
            },
            test::waitCeiling());
    }
    void click(QQuickItem *target)
    {
        ASSERT_TRUE(target);
        // The target's centre in scene coordinates, which are also the window's. A target still in
        // transition may have moved by the time the click arrives, so wait for it to be still
        // first.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&quickWindow(), Qt::LeftButton, {}, centre.toPoint());
    }
    // The page's web view finished loading its page.
    bool drawingLoaded()
    {
        return QTest::qWaitFor([&] {
            // Looked up on each try, since a scope change replaces the view and an earlier pointer
            // could be stale.
            QQuickItem *view = item("graphWebView");
            return view && view->property("loadProgress").toInt() == 100 && !view->property("loading").toBool();
        }, test::waitCeiling());
    }

    // The value of `script` in the drawing's page, as JSON text; empty when no answer
    // comes. Only the test reads the page this way: the presses below are the X server's.
    QString evaluateInDrawing(const QString &script)
    {
        QObject answer;
        // The object lives on the stack. Without C++ ownership the script engine's garbage
        // collector could try to delete it.
        QQmlEngine::setObjectOwnership(&answer, QQmlEngine::CppOwnership);
        // The outer function binds the sink and returns the real callback. That one stores the
        // result as JSON text in objectName, so a string arrives in quotes and an undefined result
        // as the word "undefined". An empty name thus means that no answer has come yet.
        QJSValue callback = engine->evaluate(QStringLiteral(
            "(function (sink) { return function (r) { sink.objectName = String(JSON.stringify(r)); }; })"));
        callback = callback.call({engine->newQObject(&answer)});
        QMetaObject::invokeMethod(item("graphWebView"), "runJavaScript", Q_ARG(QString, script),
                                  Q_ARG(QJSValue, callback));
        if (!QTest::qWaitFor([&] { return !answer.objectName().isEmpty(); }, test::waitCeiling()))
            ADD_FAILURE() << "no answer to " << script.toStdString();
        return answer.objectName();
    }
    // Where the page draws the element `elementScript` gives, on the screen.
    QPoint centreOnScreen(const QString &elementScript)
    {
        // The script returns the middle of the element's box within the page: a box at 10, 20 that
        // is 40 wide and 40 high gives [30, 40]. The web view then maps that point to the screen.
        const QJsonArray centre =
            QJsonDocument::fromJson(evaluateInDrawing(QStringLiteral("(() => { const r = (") + elementScript
                                                      + QStringLiteral(").getBoundingClientRect(); "
                                                                       "return [r.x + r.width / 2, r.y + r.height / 2]; })()"))
                                        .toUtf8())
                .array();
        // With no usable answer the array is empty and both coordinates below read as 0, so the
        // caller would press at the view's top left corner. This check marks the test as failed in
        // that case.
        EXPECT_EQ(centre.size(), 2) << elementScript.toStdString();
        return item("graphWebView")->mapToGlobal(QPointF(centre.at(0).toDouble(), centre.at(1).toDouble())).toPoint();
    }
    QPoint nodeOnScreen(const QString &label)
    {
        // Puts the label in a JSON array so that quotes and backslashes are escaped. The script
        // takes it out again with [0], as in ["Grace Hopper"][0].
        const QString quoted = QString::fromUtf8(QJsonDocument(QJsonArray{label}).toJson(QJsonDocument::Compact));
        return centreOnScreen(QStringLiteral("d3.selectAll('.node circle').filter(d => d.label === ") + quoted
                              + QStringLiteral("[0]).node()"));
    }
    bool layoutAtRest()
    {
        // The d3 force simulation stops moving nodes once alpha drops below alphaMin. A position
        // read earlier would be out of date when the pointer gets there.
        return QTest::qWaitFor([&] { return evaluateInDrawing("simulation.alpha() < simulation.alphaMin()") == "true"; },
                               test::waitCeiling());
    }
    bool zoomReads(const QString &level)
    {
        // The answer is JSON, so the text 130% comes back with quotes around it and is compared in
        // that form.
        return QTest::qWaitFor(
            [&] { return evaluateInDrawing("document.getElementById('zoom-level').textContent") == '"' + level + '"'; },
            test::waitCeiling());
    }
    double panX() { return evaluateInDrawing("d3.zoomTransform(document.querySelector('svg')).x").toDouble(); }

    // Members are destroyed in reverse order: the window first, then the page it shows, then the
    // engine that runs its QML. Keep this order when adding members.
    std::unique_ptr<QQmlEngine> engine = test::makeQmlEngine();
    std::unique_ptr<GraphPageModel> page;
    std::unique_ptr<QObject> window;
};

// The X server's own pointer on the drawing in its modal sheet, as a person uses it:
// the zoom buttons, a drag on the background, a click on a node; then the keys, which
// the drawing now holds.
TEST_F(GraphViewTest, ARealPointerReachesTheDrawingInTheSheet)
{
    test::XTestPointer pointer;
    if (!pointer.isUsable())
        GTEST_SKIP() << "needs an X server with XTEST";
    givenSmallLibrary();
    show();
    ASSERT_TRUE(drawingLoaded());
    ASSERT_TRUE(layoutAtRest());

    pointer.click(centreOnScreen("document.getElementById('zoom-in')"));
    EXPECT_TRUE(zoomReads("130%")) << "the + button took no click";
    pointer.click(centreOnScreen("document.getElementById('zoom-out')"));
    // Zooming out undoes exactly one step in. The drag below then starts at 100%.
    EXPECT_TRUE(zoomReads("100%")) << "the \u2212 button took no click";

    // The background near the drawing's top left corner holds no node.
    const QPoint background = item("graphWebView")->mapToGlobal(QPointF(30, 30)).toPoint();
    pointer.drag(background, background + QPoint(120, 80));
    // Asks for more than 100 of the 120 pixels dragged, not for the exact distance.
    EXPECT_TRUE(QTest::qWaitFor([&] { return panX() > 100; }, test::waitCeiling())) << "a drag did not pan: x " << panX();
    pointer.click(centreOnScreen("document.getElementById('zoom-reset')"));
    // Has to finish before the node is located below, because a drawing still on its way back
    // would carry the node away from the point just read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return panX() == 0; }, test::waitCeiling())) << "reset did not return: x " << panX();

    pointer.click(nodeOnScreen("Grace Hopper"));
    // The click travels from the X server through the web page to the model, so the selection
    // comes some time after the press.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->selection()->hasEntity(); }, test::waitCeiling()))
        << "a click on the node opened no panel";
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("entityDetailPane")->isVisible(); }, test::waitCeiling()));
    EXPECT_EQ(item("entityName")->property("text").toString(), "Grace Hopper");
    // The drawing narrowed for the panel; the page follows before the picture is taken.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return evaluateInDrawing("window.innerWidth").toInt() == int(item("graphWebView")->width()); }, test::waitCeiling()));
    test::saveScreenshot(quickWindow(), QStringLiteral("graph-page-node-clicked"));

    // Escape with the keys in the drawing: the panel first, then the sheet.
    EXPECT_TRUE(item("graphWebView")->hasActiveFocus());
    QTest::keyClick(&quickWindow(), Qt::Key_Escape);
    // Waiting here keeps the two presses apart: the second is sent only once the first has closed
    // the panel.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->selection()->hasEntity(); }, test::waitCeiling()));
    EXPECT_TRUE(sheet()->property("opened").toBool()) << "Escape closed the sheet, not only the panel";
    QTest::keyClick(&quickWindow(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet()->property("visible").toBool(); }, test::waitCeiling()));
}

TEST_F(GraphViewTest, ASmallGraphShowsItsCountsAndEachScopeGetsANewDrawing)
{
    givenSmallLibrary();
    show();
    ASSERT_TRUE(drawingLoaded());
    EXPECT_EQ(item("graphCounts")->property("text").toString(), "4 entities, 4 connections");
    EXPECT_TRUE(item("graphExportButton")->isVisible());
    EXPECT_FALSE(item("graphEmptyState")->isVisible());
    // Becomes null when the view is deleted, which is how the test later tells a new drawing from
    // a reused one.
    QPointer<QQuickItem> firstDrawing = item("graphWebView");

    click(item("scopePicker"));
    QObject *entries = test::firstNamed<QObject>(window.get(), QStringLiteral("scopeEntries"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return entries->property("opened").toBool(); }, test::waitCeiling()));
    // All Videos, two videos and two playlists; the two separators are counted on their own.
    EXPECT_EVENTUALLY_EQ(test::visibleCount(window.get(), QStringLiteral("scopeEntry")), 5);
    EXPECT_EQ(test::visibleCount(window.get(), QStringLiteral("scopeSeparator")), 2);
    test::saveScreenshot(quickWindow(), QStringLiteral("graph-page-scope-picker"));

    // "A history of computing", the third row: a new drawing of that video's graph.
    QList<QObject *> rows = test::allNamed(window.get(), QStringLiteral("scopeEntry"));
    // Row numbers include the separator: All Videos is 0, the separator 1, v1 is 2 and v2 is 3.
    // The row is found by its index property, so the order of the list does not matter.
    auto row = std::find_if(rows.begin(), rows.end(), [](QObject *r) { return r->property("index").toInt() == 3; });
    ASSERT_NE(row, rows.end());
    click(qobject_cast<QQuickItem *>(*row));
    EXPECT_EQ(page->scope(), GraphScope::singleVideo("v2"));
    // The model and the counts change within the click, so these need no wait; the old view is
    // deleted later and does.
    EXPECT_EQ(item("graphCounts")->property("text").toString(), "3 entities, 3 connections");
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstDrawing.isNull(); }, test::waitCeiling())) << "the first drawing stays";
    ASSERT_TRUE(drawingLoaded());
}

TEST_F(GraphViewTest, AnEmptyLibraryShowsTheEmptyStateAndNoExport)
{
    show();
    EXPECT_TRUE(item("graphEmptyState")->isVisible());
    // With an empty graph the view is not created at all, rather than just hidden.
    EXPECT_EQ(item("graphWebView"), nullptr);
    EXPECT_EQ(item("graphCounts")->property("text").toString(), "0 entities, 0 connections");
    EXPECT_FALSE(item("graphExportButton")->isVisible());
    test::saveScreenshot(quickWindow(), QStringLiteral("graph-page-empty"));

    click(item("graphCloseButton"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet()->property("visible").toBool(); }, test::waitCeiling()));
}

TEST_F(GraphViewTest, TheMergeSheetListsBothSectionsTakesEscapeAndMergesTheClickedRow)
{
    givenSmallLibrary();
    show();
    ASSERT_TRUE(drawingLoaded());
    page->nodeClicked("grace");
    page->setShowMergeSheet(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mergeSheet() && mergeSheet()->property("opened").toBool(); }, test::waitCeiling()));
    // Three of the four entities: Grace, who is to be merged, is not offered as her own target.
    EXPECT_EVENTUALLY_EQ(test::visibleCount(mergeSheet(), QStringLiteral("mergeCandidateRow")), 3);
    EXPECT_EQ(test::visibleCount(mergeSheet(), QStringLiteral("mergeSectionHeader")), 2);
    test::saveScreenshot(quickWindow(), QStringLiteral("entity-merge-sheet"));

    // A search that matches one section shows only that section's header; one that
    // matches nothing says so.
    QQuickItem *search = item("mergeSearchField");
    ASSERT_TRUE(search);
    // The std::string matters: looping over the bare literal would also send its closing null
    // character as a key. No click comes first, so the field must already have the keyboard focus.
    for (char key : std::string("Ada"))
        QTest::keyClick(&quickWindow(), key);
    ASSERT_TRUE(QTest::qWaitFor([&] { return search->property("text").toString() == "Ada"; }, test::waitCeiling()));
    EXPECT_EQ(test::visibleCount(mergeSheet(), QStringLiteral("mergeSectionHeader")), 1);
    // These follow the text already typed, which gives "Adazzz".
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&quickWindow(), 'z');
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("mergeEmptyText")->isVisible(); }, test::waitCeiling()));
    EXPECT_EQ(test::visibleCount(mergeSheet(), QStringLiteral("mergeSectionHeader")), 0);
    EXPECT_EQ(item("mergeEmptyText")->property("text").toString(), "No entity matches \"Adazzz\".");
    test::saveScreenshot(quickWindow(), QStringLiteral("entity-merge-sheet-no-match"));

    // Escape closes the merge sheet only; the page stays and keeps its selection.
    QTest::keyClick(&quickWindow(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->showMergeSheet(); }, test::waitCeiling()));
    EXPECT_TRUE(sheet()->property("opened").toBool());
    EXPECT_TRUE(page->selection()->hasEntity());

    page->setShowMergeSheet(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mergeSheet() && mergeSheet()->property("opened").toBool(); }, test::waitCeiling()));
    // The rows of the sheet's first opening leave the scene at once but are deleted
    // only once the event loop turns.
    const auto candidateRows = [&] { return test::allNamed(mergeSheet(), QStringLiteral("mergeCandidateRow")); };
    const auto inTheScene = [](QObject *row) { return qobject_cast<QQuickItem *>(row)->parentItem() != nullptr; };
    // Both halves are needed, because all_of is true for an empty list and would pass before the
    // new rows exist.
    ASSERT_EVENTUALLY_TRUE(!candidateRows().isEmpty() && std::ranges::all_of(candidateRows(), inTheScene));
    QList<QObject *> rows = candidateRows();
    auto ada = std::find_if(rows.begin(), rows.end(), [](QObject *r) { return r->property("entityId") == "ada"; });
    ASSERT_NE(ada, rows.end());
    // The rows still move while the sheet opens, and a click aimed at a passing position could
    // miss.
    ASSERT_TRUE(waitUntilStill(qobject_cast<QQuickItem *>(*ada)));
    QObject *confirmation = test::firstNamed<QObject>(window.get(), QStringLiteral("mergeConfirmation"));
    ASSERT_TRUE(confirmation);

    // A click on a row asks first; "Cancel" merges nothing and keeps the sheet.
    click(qobject_cast<QQuickItem *>(*ada));
    ASSERT_TRUE(QTest::qWaitFor([&] { return confirmation->property("opened").toBool(); }, test::waitCeiling()));
    EXPECT_EQ(item("mergeQuestion")->property("text").toString(), "Merge \"Grace Hopper\" into \"Ada Lovelace\"?");
    test::saveScreenshot(quickWindow(), QStringLiteral("entity-merge-confirmation"));
    click(item("mergeCancelButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !confirmation->property("visible").toBool(); }, test::waitCeiling()));
    EXPECT_TRUE(page->showMergeSheet());
    // Ada's single appearance in v2: nothing has been moved yet.
    EXPECT_EQ(count("SELECT COUNT(*) FROM entity_appearances WHERE entityId = 'ada'"), 1);

    click(qobject_cast<QQuickItem *>(*ada));
    ASSERT_TRUE(QTest::qWaitFor([&] { return confirmation->property("opened").toBool(); }, test::waitCeiling()));
    click(item("mergeConfirmButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->showMergeSheet(); }, test::waitCeiling()));
    EXPECT_FALSE(page->selection()->hasEntity());
    // Ada's own appearance plus Grace's two, from v1 and v2.
    EXPECT_EQ(count("SELECT COUNT(*) FROM entity_appearances WHERE entityId = 'ada'"), 3);
    // Ada now meets COBOL in v1 and US Navy in v2. She appears twice in v2, but that adds no
    // connection.
    EXPECT_EQ(page->countsText(), "3 entities, 2 connections");
}

TEST_F(GraphViewTest, TheDetailPanelShowsTheEntityAChipReplacesItAndEscapeClosesOnlyThePanel)
{
    givenSmallLibrary();
    // Saving under the existing id replaces Grace's stored record, here with a second alias and a
    // description.
    ASSERT_TRUE(db->saveEntity(Entity{"grace", "Grace Hopper", "person", {"Amazing Grace", "Grandma COBOL"},
                                      QStringLiteral("Rear admiral of the US Navy and a pioneer of compilers, "
                                                     "who made the first linker and helped design COBOL."),
                                      std::nullopt, 100})
                    .ok());
    // Clears the two plain appearances from the small library, so the three below are the only
    // ones.
    raw("DELETE FROM entity_appearances WHERE entityId = 'grace'");
    appear("grace", "v1", 65.7, QStringLiteral("The first compiler, A-0, in 1952"));
    // 3725 seconds is 1 h 2 min 5 s, a time past the first hour. The appearance after it has
    // neither time nor text.
    appear("grace", "v1", 3725, QStringLiteral("Finding the moth in the Mark II"));
    appear("grace", "v2", std::nullopt, std::nullopt);
    const char *neighbours[] = {"Mark II", "UNIVAC I", "FLOW-MATIC", "Harvard University", "Eckert–Mauchly",
                                "Howard Aiken", "Nanosecond wire", "ENIAC"};
    int n = 0;
    for (const char *name : neighbours) {
        const QString id = QStringLiteral("n%1").arg(n);
        addEntity(id, name, n % 3 == 0 ? "tool" : (n % 3 == 1 ? "company" : "person"));
        // Odd numbers go to v1 and even ones to v2. Grace is in both, so each of the eight shares
        // a video with her; with COBOL, US Navy and Ada that makes eleven connected entities.
        appear(id, n % 2 ? "v1" : "v2");
        ++n;
    }
    Brief brief;
    brief.id = "b1";
    brief.videoId = "v1";
    // Each claim contains Grace's full name and each has a different kind, so the panel should
    // list all four.
    brief.keyClaims = {{"Grace Hopper wrote the first compiler.", "factual", std::nullopt},
                       {"Grace Hopper was the most important programmer of her time.", "opinion", std::nullopt},
                       {"Grace Hopper would have loved today's languages.", "speculative", std::nullopt},
                       {"Languages like Grace Hopper's will come back.", "prediction", std::nullopt}};
    ASSERT_TRUE(db->saveBrief(brief).ok());
    show();
    // The spy watches from here to the end. The count of 1 after the jump therefore also shows
    // that the chip click and the Escape before it asked for no dismissal.
    QSignalSpy dismissed(page.get(), &GraphPageModel::dismissRequested);

    ASSERT_TRUE(drawingLoaded());
    page->nodeClicked("grace");
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("entityDetailPane")->isVisible(); }, test::waitCeiling()));
    EXPECT_EVENTUALLY_EQ(item("entityName")->property("text").toString(), "Grace Hopper");
    EXPECT_EQ(item("entityBadge")->property("text").toString(), "Person");
    // Three appearances but two different videos.
    EXPECT_EQ(item("entityVideoCount")->property("text").toString(), "2");
    // One card for each video, while the mention rows below count each appearance.
    EXPECT_EVENTUALLY_EQ(test::visibleCount(window.get(), QStringLiteral("timelineCard")), 2);
    EXPECT_EVENTUALLY_EQ(test::visibleCount(window.get(), QStringLiteral("mentionRow")), 3);
    EXPECT_EVENTUALLY_EQ(test::visibleCount(window.get(), QStringLiteral("relatedClaim")), 4);
    const QList<QObject *> chips = test::allNamed(window.get(), QStringLiteral("entityChip"));
    ASSERT_GE(chips.size(), 9);
    // A last chip lower than the first can only mean more than one row.
    EXPECT_EVENTUALLY_TRUE(qobject_cast<QQuickItem *>(chips.back())->y() > qobject_cast<QQuickItem *>(chips.front())->y())
        << "the chips wrap onto more rows";
    test::saveScreenshot(quickWindow(), QStringLiteral("entity-detail-panel"));
    // The rest of the panel: the claims with each dot colour, and the copy buttons.
    auto *pane = item("entityDetailPane")->property("contentItem").value<QQuickItem *>();
    ASSERT_TRUE(pane);
    // Content height less visible height is the furthest scroll position, which brings the end of
    // the panel into view.
    pane->setProperty("contentY", pane->property("contentHeight").toReal() - pane->height());
    QTest::qWait(200);
    test::saveScreenshot(quickWindow(), QStringLiteral("entity-detail-panel-claims"));

    auto cobol = std::find_if(chips.begin(), chips.end(), [](QObject *c) { return c->property("name") == "COBOL"; });
    ASSERT_NE(cobol, chips.end());
    click(qobject_cast<QQuickItem *>(*cobol));
    EXPECT_EQ(item("entityName")->property("text").toString(), "COBOL");

    QTest::keyClick(&quickWindow(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page->selection()->hasEntity(); }, test::waitCeiling()));
    EXPECT_EVENTUALLY_FALSE(item("entityDetailPane")->isVisible());
    EXPECT_TRUE(sheet()->property("opened").toBool()) << "Escape closed the page, not only the panel";

    // A jump hands the video to the video page and closes the page.
    page->nodeClicked("grace");
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("entityDetailPane")->isVisible(); }, test::waitCeiling()));
    // The panel has just opened again, so its rows may still be moving into place.
    ASSERT_TRUE(waitUntilStill(item("mentionRow")));
    click(item("mentionRow"));
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet()->property("visible").toBool(); }, test::waitCeiling()));
    ASSERT_FALSE(videoPage.calls.empty());
    // Recorded seeks carry an empty video id, so finding "v1" in the first call also shows that
    // the video was opened before any seek.
    EXPECT_EQ(videoPage.calls.front().videoId, "v1");
}

} // namespace
} // namespace quillora
