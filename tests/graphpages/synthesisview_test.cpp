/*
 * Drives the synthesis page through its QML sheet, from the start panel over the tension map to
 * the compiled document, and through the states with a failing provider and with none. The fixture
 * fills the store with videos and briefs; show() or showWith() then builds a model over that store
 * and loads the sheet bound to it. Tests click items found by object name and read their
 * properties back, so those names and the label texts are part of what is checked. Provider work
 * outlasts the click that starts it: give the fake its answers first, and wait before reading
 * results.
 */
#include "ai/providers/anthropicprovider.h"
#include "ai/providers/memorykeystore.h"
#include "fakeprovider.h"
#include "graphpages/synthesispagemodel.h"
#include "store/storefixture.h"
#include "support/eventually.h"
#include "support/qmltesting.h"
#include "support/screenshot.h"
#include "support/waitceiling.h"
#include "viewfinding.h"

#include <QNetworkAccessManager>
#include <QQuickWindow>
#include <QSettings>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora {
namespace {

// Three videos whose briefs share three topics, and the synthesis page in its sheet.
class SynthesisViewTest : public test::StoreTest {
protected:
    // Each brief speaks of inflation, tariffs and the budget, which is what gives the 3 clusters
    // the tests count. New claims here can change that number, and with it the titles and the
    // answers a deep analysis needs.
    void SetUp() override
    {
        StoreTest::SetUp();
        addTitled("v1", "Central banks explained");
        addTitled("v2", "The trade war podcast");
        addTitled("v3", "Budget day special");
        addBrief("v1", {"Inflation is driven mostly by energy prices this year.",
                        "Tariffs raise consumer prices within months.", "The budget deficit is shrinking."},
                 "factual");
        addBrief("v2", {"Inflation will fall once supply chains recover.",
                        "Tariffs protect domestic jobs, according to the minister.",
                        "Inflation expectations are anchored.", "The budget relies on optimistic growth."},
                 "opinion");
        addBrief("v3", {"The budget adds a new tax band.", "Inflation erodes the value of the new tax band.",
                        "Tariffs were not mentioned in the budget."},
                 "factual");
    }
    void TearDown() override
    {
        // The window goes first, while the model and the store its bindings read from are still
        // there; the wait then lets pending events and deferred deletions run before the store is
        // torn down.
        window.reset();
        QTest::qWait(50);
        StoreTest::TearDown();
    }

    // A failed ASSERT leaves only this helper, not SetUp(), which goes on with the next video.
    void addTitled(const QString &id, const QString &title)
    {
        Video v = video(id);
        v.title = title;
        ASSERT_TRUE(db->insertVideo(v).ok());
    }
    void addBrief(const QString &videoId, const QStringList &claims, const QString &type)
    {
        Brief brief;
        brief.id = "b-" + videoId;
        brief.videoId = videoId;
        for (const QString &text : claims)
            brief.keyClaims.push_back({text, type, std::nullopt});
        ASSERT_TRUE(db->saveBrief(brief).ok());
    }

    void show(bool hasProvider = true) { showWith(&provider, hasProvider); }
    // The model keeps `asked` as a bare pointer, so the provider must live as long as the page may
    // ask it. Before a second call, reset `window`: assigning `page` destroys the model the old
    // sheet is bound to.
    void showWith(AIProvider *asked, bool hasProvider = true)
    {
        page = std::make_unique<SynthesisPageModel>([asked] { return QList<AIProvider *>{asked}; }, *db, hasProvider,
                                                    [](const QString &) {});
        window = test::createFromUrl(*engine,
                                     QUrl::fromLocalFile(QStringLiteral(QUILLORA_GRAPHPAGES_TEST_QML_DIR
                                                                        "/SynthesisSheetHost.qml")),
                                     {{QStringLiteral("model"), QVariant::fromValue(page.get())}});
        ASSERT_TRUE(window);
        ASSERT_TRUE(test::showAndWait(quickWindow()));
        // Tests read visibility right after this without a wait of their own, so the sheet gets
        // time to settle here.
        QTest::qWait(200);
    }
    QQuickWindow &quickWindow() { return *qobject_cast<QQuickWindow *>(window.get()); }
    // Gives null when nothing under the content item has that name.
    QQuickItem *item(const char *name)
    {
        return test::firstNamed(quickWindow().contentItem(), QString::fromLatin1(name));
    }
    void click(QQuickItem *target)
    {
        ASSERT_TRUE(target);
        // The click goes to the window at the item's centre in scene coordinates, so the item must
        // really be reachable there. A 100 by 40 button at (20, 300) is clicked at (70, 320).
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&quickWindow(), Qt::LeftButton, {}, centre.toPoint());
    }

    // Members are destroyed from the last to the first: the window before the model it shows, the
    // model before the provider it asks, and the engine after them all.
    std::unique_ptr<QQmlEngine> engine = test::makeQmlEngine();
    test::FakeProvider provider;
    std::unique_ptr<SynthesisPageModel> page;
    std::unique_ptr<QObject> window;
};

TEST_F(SynthesisViewTest, FromTheStartPanelThroughTheMapToTheDocument)
{
    show();
    EXPECT_TRUE(item("synthesisStartPanel")->isVisible());
    EXPECT_EQ(item("synthesisStartTitle")->property("text").toString(), "Synthesize across 3 processed videos");
    EXPECT_TRUE(item("synthesisScopeField")->isVisible());
    EXPECT_FALSE(item("synthesisHint")->isVisible());
    test::saveScreenshot(quickWindow(), QStringLiteral("synthesis-start"));

    click(item("buildTensionMapButton"));
    // Checked without a wait: building the map needs no provider and is done when the click
    // returns.
    ASSERT_TRUE(item("tensionMapPanel")->isVisible());
    EXPECT_EQ(item("tensionMapTitle")->property("text").toString(), QStringLiteral("Tension Map \u2014 3 clusters"));

    // Deep analysis names one topic single-source and one consensus; the third stays contested.
    provider.answerWith(R"({"classification": "single_source"})");
    provider.answerWith(R"({"classification": "consensus"})");
    provider.answerWith(R"({"classification": "contested"})");
    click(item("deepAnalysisButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isProcessing(); }, test::waitCeiling()));
    page->setDecision(2, 3);
    // Reads the badges anew on each call, as they follow the model with a delay. Sorting makes the
    // comparison independent of which cluster received which answer.
    const auto badges = [&] {
        QStringList texts;
        for (QObject *badge : test::allNamed(window.get(), QStringLiteral("classificationBadge")))
            texts << badge->property("text").toString();
        texts.sort();
        return texts;
    };
    // The answer "single_source" is shown as "single".
    EXPECT_EVENTUALLY_EQ(badges(), QStringList({"consensus", "contested", "single"}));
    EXPECT_EVENTUALLY_EQ(item("synthesisStatus")->property("text").toString(), "Deep analysis complete");
    EXPECT_EVENTUALLY_FALSE(item("synthesisProgress")->isVisible());
    test::saveScreenshot(quickWindow(), QStringLiteral("synthesis-tension-map"));

    provider.answerWith("# Research Synthesis\n\n## Inflation\n\nEnergy prices drive it (Central banks explained).");
    click(item("compileDocumentButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("synthesisResultPanel")->isVisible(); }, test::waitCeiling()));
    // The title is the text of the reply's first heading, without its "#".
    EXPECT_EQ(item("documentTitle")->property("text").toString(), "Research Synthesis");
    // Plain text keeps markup in a provider's reply from being rendered.
    EXPECT_EQ(item("documentBody")->property("textFormat").toInt(), int(Qt::PlainText));
    test::saveScreenshot(quickWindow(), QStringLiteral("synthesis-result"));

    click(item("backToMapButton"));
    EXPECT_TRUE(item("tensionMapPanel")->isVisible());
}

TEST_F(SynthesisViewTest, WithTheProviderDownTheAnalysisSaysItFailedAndWhy)
{
    // The real client, sent to a port on the loopback where nothing listens.
    QTcpServer closed;
    // Listening without a port number lets the system pick a free one; once closed, that port
    // refuses connections.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    QSettings().setValue(AnthropicProvider::kBaseUrlSetting, QStringLiteral("http://127.0.0.1:%1").arg(port));
    MemoryKeyStore keys;
    // With a key stored, the request gets as far as the network, where the failure is wanted.
    ASSERT_TRUE(keys.saveAPIKey(apikeyaccount::anthropic, QStringLiteral("sk-test")).ok());
    QNetworkAccessManager network;
    AnthropicProvider anthropic(keys, network);
    showWith(&anthropic);
    click(item("buildTensionMapButton"));
    ASSERT_TRUE(item("tensionMapPanel")->isVisible());
    QStringList before;
    for (const TopicCluster &cluster : page->clusters())
        before << QString::number(int(cluster.classification));

    click(item("deepAnalysisButton"));
    // Waits for the start before the end, since "not processing" is also true before the analysis
    // begins.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->isProcessing(); }, test::waitCeiling()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isProcessing(); }, test::waitCeiling()));
    EXPECT_EVENTUALLY_TRUE(item("synthesisStatus")->isVisible());

    const QString status = item("synthesisStatus")->property("text").toString();
    EXPECT_TRUE(status.startsWith(QStringLiteral("Deep analysis failed: could not analyse any of the 3 clusters \u2014 ")))
        << status.toStdString();
    // The reason after the dash comes from the network error, so only one word of it is checked,
    // in either case.
    EXPECT_TRUE(status.contains(QStringLiteral("refused"), Qt::CaseInsensitive)) << status.toStdString();
    EXPECT_TRUE(item("synthesisStatus")->isVisible());
    QStringList after;
    for (const TopicCluster &cluster : page->clusters())
        after << QString::number(int(cluster.classification));
    EXPECT_EQ(after, before) << "a cluster that could not be analysed keeps its classification";
    test::saveScreenshot(quickWindow(), QStringLiteral("synthesis-deep-analysis-failed"));
}

TEST_F(SynthesisViewTest, WithoutAProviderBothActionsAreDisabledAndOneBriefShowsTheHint)
{
    show(false);
    // Calls the model directly; the map needs no provider, only the two actions on it do. Choosing
    // a decision stays possible too.
    page->buildTensionMap();
    QTest::qWait(100);
    EXPECT_FALSE(item("deepAnalysisButton")->isEnabled());
    EXPECT_FALSE(item("compileDocumentButton")->isEnabled());
    EXPECT_TRUE(item("decisionPicker")->isEnabled());
    window.reset();

    // Leaves one brief. The next show() has a provider again, so the hidden button and the hint
    // come from the number of briefs alone.
    raw("DELETE FROM briefs WHERE videoId <> 'v1'");
    show();
    EXPECT_EQ(item("synthesisStartTitle")->property("text").toString(), "Synthesize across 1 processed video");
    EXPECT_TRUE(item("synthesisHint")->isVisible());
    EXPECT_FALSE(item("synthesisScopeField")->isVisible());
    EXPECT_FALSE(item("buildTensionMapButton")->isVisible());
}

} // namespace
} // namespace quillora
