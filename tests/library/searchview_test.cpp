/*
 * Drives the search page with key presses and mouse clicks and finds its items by object name. The
 * window is built from inline QML around the fixture's model, so an event goes from the page to
 * the model, and the outcome is read from the items, the fake player or a signal. Set-up waits
 * until the window is shown, since typing depends on the search field having focus.
 */
#include "searchfixture.h"

#include "support/qmltesting.h"
#include "support/screenshot.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace quillora {
namespace {

// The search page in a window of its own over the seeded library, as the main
// window's sheet shows it.
class SearchViewTest : public test::SearchTest {
protected:
    void SetUp() override
    {
        SearchTest::SetUp();
        // searchModel is a required property, so it has to be passed at creation; without it the
        // window would not be created.
        window = test::createFromText(*engine, R"(
            import QtQuick
            import Quillora.Library
            Window {
                required property SearchModel searchModel
                width: 720
                height: 560
                SearchView {
                    objectName: "searchView"
                    anchors.fill: parent
                    model: searchModel
                }
            }
        )",
                                      {{"searchModel", QVariant::fromValue<QObject *>(model.get())}});
        ASSERT_TRUE(window);
        ASSERT_TRUE(test::showAndWait(quickWindow()));
    }
    QQuickWindow &quickWindow() { return *qobject_cast<QQuickWindow *>(window.get()); }
    // Follows the visual tree depth first. findChild follows QObject parents instead and can miss
    // items that a view creates.
    static QQuickItem *findItem(QQuickItem *root, const QString &name)
    {
        if (root->objectName() == name)
            return root;
        for (QQuickItem *child : root->childItems())
            if (QQuickItem *found = findItem(child, name))
                return found;
        return nullptr;
    }
    QQuickItem *item(const char *name)
    {
        // A function with a result cannot use ASSERT, so a missing item is reported by name and
        // null is returned.
        QQuickItem *found = findItem(quickWindow().contentItem(), QString::fromUtf8(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    void typeAndReturn(const char *text)
    {
        // The keys go to whichever item has focus, which is the search field once the page is
        // open.
        for (const char *c = text; *c; ++c)
            QTest::keyClick(&quickWindow(), *c);
        QTest::keyClick(&quickWindow(), Qt::Key_Return);
    }
    QString header(const char *section)
    {
        // Searches below the given section, because the sections use the same object name for
        // their headers.
        return item(section)->findChild<QQuickItem *>("sectionHeader")->property("text").toString();
    }
    // Runs the event loop for 200 ms so that the page can finish drawing before a screenshot.
    static void settle() { QTest::qWait(200); }

    // The window is declared after the engine and so destroyed before it. The model belongs to the
    // base class and outlives both.
    std::unique_ptr<QQmlEngine> engine = test::makeQmlEngine();
    std::unique_ptr<QObject> window;
};

TEST_F(SearchViewTest, ThePageInvitesASearchWithItsFieldFocused)
{
    EXPECT_TRUE(item("searchField")->hasActiveFocus());
    EXPECT_FALSE(item("clearButton")->isVisible());
    EXPECT_EQ(item("emptyMessage")->property("text").toString(),
              QStringLiteral("Search across every note, transcript, quote, and alert"));
    EXPECT_GE(item("searchView")->width(), 640);
    settle();
    test::saveScreenshot(quickWindow(), QStringLiteral("search-invitation"));
}

TEST_F(SearchViewTest, ReturnShowsTheFourSectionsInOrder)
{
    typeAndReturn("photo");
    ASSERT_TRUE(item("hitList")->isVisible());
    EXPECT_TRUE(item("clearButton")->isVisible());
    EXPECT_EQ(header("quotesSection"), QStringLiteral("Captured Quotes (1)"));
    EXPECT_EQ(header("alertsSection"), QStringLiteral("Alerts (2)"));
    EXPECT_EQ(header("transcriptsSection"), QStringLiteral("Transcripts (3)"));
    EXPECT_EQ(header("notesSection"), QStringLiteral("Notes (2)"));
    // Compares positions on the page, as finding the items says nothing about their order.
    const qreal quotes = item("quotesSection")->y(), alerts = item("alertsSection")->y();
    const qreal transcripts = item("transcriptsSection")->y(), notes = item("notesSection")->y();
    EXPECT_TRUE(quotes < alerts && alerts < transcripts && transcripts < notes);
    settle();
    test::saveScreenshot(quickWindow(), QStringLiteral("search-hits"));

    // A section without hits has no header.
    QTest::keyClick(&quickWindow(), Qt::Key_A, Qt::ControlModifier);
    // The select-all before this lets the first letter replace the old text; otherwise the letters
    // would be added to "photo". Only the quote contains "thousand".
    typeAndReturn("thousand");
    EXPECT_TRUE(item("quotesSection")->isVisible());
    EXPECT_FALSE(item("notesSection")->isVisible());
    EXPECT_FALSE(item("alertsSection")->isVisible());
}

TEST_F(SearchViewTest, NothingFoundShowsTheQueryAsTyped)
{
    typeAndReturn(" zebra ");
    EXPECT_EQ(item("emptyMessage")->property("text").toString(), QStringLiteral("No results for \" zebra \""));
    settle();
    test::saveScreenshot(quickWindow(), QStringLiteral("search-no-results"));
    // mouseClick takes window coordinates, so the point, half the button's width across and 8
    // pixels down, is mapped from the button to the scene.
    QTest::mouseClick(&quickWindow(), Qt::LeftButton, {},
                      item("clearButton")->mapToScene(QPointF(item("clearButton")->width() / 2, 8)).toPoint());
    // Both sides are checked, since the button has to empty the model's query and the visible
    // field.
    EXPECT_TRUE(model->query().isEmpty());
    EXPECT_TRUE(item("searchField")->property("text").toString().isEmpty());
}

TEST_F(SearchViewTest, AClickOnANoteHitOpensItAndClosesThePage)
{
    typeAndReturn("board");
    // The signal is declared in QML and has no C++ member to point to, so it is named by a string.
    QSignalSpy dismissed(item("searchView"), SIGNAL(dismissRequested()));
    QQuickItem *hit = item("noteHit0");
    ASSERT_TRUE(hit);
    // The row's empty right-hand part takes the click too.
    QTest::mouseClick(&quickWindow(), Qt::LeftButton, {}, hit->mapToScene(QPointF(hit->width() - 20, 8)).toPoint());
    ASSERT_EQ(player.opened.size(), 1u);
    // The seek keeps the exact 59.9 seconds of the note, although such a time is labelled 0:59.
    EXPECT_EQ(player.seeks, (std::vector<double>{59.9}));
    EXPECT_EQ(dismissed.count(), 1);
}

} // namespace
} // namespace quillora
