/*
 * Drives the graph page's bridge directly and checks which node clicks come out as a signal. The
 * fixture joins nodeClicked to a list, so a test calls nodeClick, turns the event loop and then
 * reads the list. Clicks count only after acceptFrom has named a page and while the page shown is
 * that one.
 */
#include "graphpages/graphbridge.h"

#include <QCoreApplication>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace quillora {
namespace {

const QUrl kPage(QStringLiteral("quillora-graph://graph/6d1c1f0e-0000-4000-8000-000000000001"));

class GraphBridgeTest : public ::testing::Test {
protected:
    GraphBridgeTest()
    {
        QObject::connect(&bridge, &GraphBridge::nodeClicked, [this](const QString &id) { clicked << id; });
    }

    GraphBridge bridge;
    QUrl shown = kPage;
    QStringList clicked;
};

TEST_F(GraphBridgeTest, AStringComesOutUnchangedOnALaterTurnAndNothingElseDoes)
{
    bridge.acceptFrom(kPage, [this] { return shown; });
    const QString hostile = QStringLiteral("\"); alert('x') </script>\u2028&");

    bridge.nodeClick(hostile);
    bridge.nodeClick(42);
    bridge.nodeClick(QVariant());
    bridge.nodeClick(QVariantMap{{QStringLiteral("id"), QStringLiteral("n1")}});
    bridge.nodeClick(QStringList{QStringLiteral("n1")});
    EXPECT_TRUE(clicked.isEmpty()) << "delivered inside the call";

    QCoreApplication::processEvents();
    EXPECT_EQ(clicked, QStringList{hostile});
}

TEST_F(GraphBridgeTest, OnlyTheGraphsOwnPageIsHeard)
{
    struct Case {
        const char *name;
        bool accepting;
        QUrl shownPage;
    };
    // The first case leaves acceptFrom uncalled although the right page is shown; the others call
    // it but show a different address, or none.
    const Case cases[] = {
        {"before the page is known", false, kPage},
        {"another page of the scheme", true, QUrl(QStringLiteral("quillora-graph://graph/another"))},
        {"a page of another origin", true, QUrl(QStringLiteral("http://127.0.0.1:9/") + kPage.path())},
        {"nothing shown", true, QUrl()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GraphBridge fresh;
        QStringList heard;
        QObject::connect(&fresh, &GraphBridge::nodeClicked, [&](const QString &id) { heard << id; });
        if (c.accepting)
            fresh.acceptFrom(kPage, [&] { return c.shownPage; });
        fresh.nodeClick(QStringLiteral("n1"));
        // Delivery waits for a later turn, so without this one the list would be empty even for a
        // click that was let through.
        QCoreApplication::processEvents();
        EXPECT_TRUE(heard.isEmpty());
    }
}

} // namespace
} // namespace quillora
