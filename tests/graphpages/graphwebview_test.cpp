/*
 * Runs the graph page in a real web view and checks what it draws and how it answers the mouse,
 * the keys and attempts to leave. A test shows a QML host in a new window, waits until the page's
 * script has drawn, then reads the DOM, the d3 zoom state or the simulation through scripts. The
 * helpers rest on `evaluate`, which turns the host's asynchronous answer into a blocking call, so
 * a page must be shown before they are used. Clicks leave the page as a signal of the view and are
 * caught with a QSignalSpy.
 */
#include "graphpages/entitygraph.h"
#include "graphpages/graphpage.h"
#include "graphpages/graphpagescheme.h"
#include "support/localhttpserver.h"
#include "support/screenshot.h"
#include "support/waitceiling.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWebEngineProfile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace quillora {
namespace {

// Holds what can end a string or a script early: both quotes, a backslash, a closing script tag,
// an entity that must not be decoded, and the two Unicode line separators. The é checks that the
// text survives as UTF-8.
const QString kHostile = QStringLiteral("n\"1'</script><b>&amp;\\\u2028\u2029é");

// The type fills both the third and the fifth field of GraphNode.
GraphNode node(const QString &id, const QString &label, const QString &type, double size)
{
    return GraphNode{id, label, type, size, type};
}

// Sizes 0, 1 and 2; a known type, one that differs only in case, unknown ones;
// edges of weight 4 and 1.
GraphData drawingGraph()
{
    // The hostile text is an id, a label and the end of an edge, so it must also match itself when
    // edges are joined to nodes. "constructor" is a property that plain JavaScript objects
    // inherit: a careless colour lookup by type would find a function there instead of falling
    // back to the default.
    return GraphData{{node("n0", "Zero", "person", 0), node(kHostile, kHostile, "Person", 1),
                      node("n2", "Two", "gadget", 2), node("n3", "Three", "book", 2),
                      node("n4", "Four", "constructor", 1)},
                     {GraphEdge{"n0", "n2", 4, {}}, GraphEdge{kHostile, "n3", 1, {}}}};
}

// Shows a page in a window of its own and reads it through its host's `evaluate`.
class GraphWebViewTest : public ::testing::Test {
protected:
    // The window goes first, then the event loop runs briefly so that events left over from it are
    // handled before the next test.
    void TearDown() override
    {
        window.reset();
        QTest::qWait(50);
    }

    // The ASSERT lines return from this method alone; the calling test goes on after a failure
    // here.
    void show(const QString &hostFile, const QVariantMap &properties = {})
    {
        window = std::make_unique<QQuickView>();
        window->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Must come before setSource, since initial properties are applied while the root object
        // is being created.
        window->setInitialProperties(properties);
        window->setResizeMode(QQuickView::SizeRootObjectToView);
        window->resize(800, 560);
        window->setSource(QUrl::fromLocalFile(QStringLiteral(QUILLORA_GRAPHPAGES_TEST_QML_DIR "/") + hostFile));
        // Reported before the null check, so that a QML file that fails to load shows its own
        // messages.
        for (const QQmlError &error : window->errors())
            ADD_FAILURE() << error.toString().toStdString();
        ASSERT_NE(window->rootObject(), nullptr);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), test::waitCeiling()));
    }

    void showGraph(const GraphData &graph)
    {
        show(QStringLiteral("GraphWebViewHost.qml"), {{"graph", QVariant::fromValue(EntityGraph(graph))}});
    }

    QQuickItem *webView() { return window->rootObject()->property("view").value<QQuickItem *>(); }

    // The script's value as a string ("undefined" before a page runs).
    QString evaluate(const QString &script)
    {
        // The counter is read before the call, so an answer counts however soon it comes. Waiting
        // for a new result text would not do, because two scripts in a row may give the same one.
        QObject *host = window->rootObject();
        const int before = host->property("answers").toInt();
        QMetaObject::invokeMethod(host, "evaluate", Q_ARG(QVariant, script));
        if (!QTest::qWaitFor([&] { return host->property("answers").toInt() > before; }, test::waitCeiling())) {
            ADD_FAILURE() << "no answer to " << script.toStdString();
            return {};
        }
        return host->property("result").toString();
    }

    // The text is wrapped in brackets because a JSON document has an object or array at its top: 5
    // is parsed as [5] and element 0 is returned. Text that is not JSON gives an undefined value,
    // whose toArray() is empty, so callers check the size first.
    QJsonValue evaluateJson(const QString &expression)
    {
        const QString text = evaluate(QStringLiteral("JSON.stringify(%1)").arg(expression));
        return QJsonDocument::fromJson(QStringLiteral("[%1]").arg(text).toUtf8()).array().at(0);
    }

    // Compares the answer as text, so numbers and booleans are expected as "5" or "true". Polling
    // runs the script again each time; it should have no side effects.
    bool waitFor(const QString &expression, const QString &expected, int timeoutMs = test::waitCeiling())
    {
        return QTest::qWaitFor([&] { return evaluate(expression) == expected; }, timeoutMs);
    }

    // Text that is not a number counts as 0.
    int circleCount() { return evaluate(QStringLiteral("document.querySelectorAll('circle').length")).toInt(); }

    // A press, an optional move by (dx, dy), a release and the click, dispatched on
    // `target` as a mouse would send them.
    QString clickScript(const QString &target, int dx = 0, int dy = 0)
    {
        // `view` must be set because d3's drag and zoom attach their move and release listeners to
        // the event's view. With dx and dy both 0 no mousemove is sent, so the press stays a plain
        // click. `target` is filled in first, so it must not contain %2 or %3 itself.
        return QStringLiteral(R"js((function () {
  const el = %1;
  const box = el.getBoundingClientRect();
  const x = box.left + box.width / 2, y = box.top + box.height / 2;
  const at = (px, py) => ({ bubbles: true, cancelable: true, view: window, button: 0, clientX: px, clientY: py });
  el.dispatchEvent(new MouseEvent('mousedown', at(x, y)));
  if (%2 || %3) el.dispatchEvent(new MouseEvent('mousemove', at(x + %2, y + %3)));
  el.dispatchEvent(new MouseEvent('mouseup', at(x + %2, y + %3)));
  el.dispatchEvent(new MouseEvent('click', at(x + %2, y + %3)));
  return el.tagName;
})())js")
            .arg(target)
            .arg(dx)
            .arg(dy);
    }

    std::unique_ptr<QQuickView> window;
};

TEST_F(GraphWebViewTest, DrawsEachNodeAndEdgeAndZoomsWithinItsLimits)
{
    showGraph(drawingGraph());
    ASSERT_TRUE(waitFor(QStringLiteral("document.querySelectorAll('circle').length"), QStringLiteral("5")));

    // One row per node, in drawing order. Calling radius() without an argument returns the
    // collision force's accessor, which is then applied to the node's datum.
    const QJsonArray nodes = evaluateJson(QStringLiteral(R"(Array.from(document.querySelectorAll('g.node')).map(g => {
        const d = d3.select(g).datum(), c = g.querySelector('circle'), t = g.querySelector('text');
        return [d.id, +c.getAttribute('r'), c.getAttribute('fill'), +t.getAttribute('x'), +t.getAttribute('y'),
                t.textContent, simulation.force('collision').radius()(d)]; }))"))
                                 .toArray();
    struct Expected {
        QString id;
        double radius;
        const char *fill;
        double labelX;
        double collision;
    };
    // The label starts 4 past the radius: 6 gives 10, 10 gives 14. Sizes 0 and 1 share the radius
    // 6, yet their collision radii differ: 10, 18 and 26 for sizes 0, 1 and 2. "Person" gets the
    // default fill, so the type lookup is case-sensitive.
    const Expected expected[] = {
        {"n0", 6, "#4fc3f7", 10, 10}, {kHostile, 6, "#999", 10, 18}, {"n2", 10, "#999", 14, 26},
        {"n3", 10, "#81c784", 14, 26}, {"n4", 6, "#999", 10, 18},
    };
    // Stops here on a wrong count, since the loop below indexes five rows.
    ASSERT_EQ(nodes.size(), 5);
    for (int i = 0; i < 5; ++i) {
        const QJsonArray n = nodes[i].toArray();
        SCOPED_TRACE(expected[i].id.toStdString());
        EXPECT_EQ(n[0].toString(), expected[i].id);
        EXPECT_EQ(n[1].toDouble(), expected[i].radius);
        EXPECT_EQ(n[2].toString(), QString::fromLatin1(expected[i].fill));
        EXPECT_EQ(n[3].toDouble(), expected[i].labelX);
        EXPECT_EQ(n[4].toDouble(), 4);
        EXPECT_EQ(n[6].toDouble(), expected[i].collision);
    }
    // The label is the name as written, drawn as text.
    EXPECT_EQ(nodes[1].toArray()[5].toString(), kHostile);
    // Weight 4 gives width 2 and weight 1 gives width 1, so the width grows more slowly than the
    // weight.
    EXPECT_EQ(evaluateJson(QStringLiteral("Array.from(document.querySelectorAll('line.link'))"
                                          ".map(l => +l.getAttribute('stroke-width'))")),
              QJsonArray({2, 1}));

    // The buttons zoom in steps of 1.3, animated, and stop at 400% and 20%. Each run of
    // presses counts itself done in `pressRuns` after its last press.
    const QString press = QStringLiteral(R"((function (id, times) {
        let i = 0;
        (function next() {
            if (i++ < times) { document.getElementById(id).click(); setTimeout(next, 230); }
            else window.pressRuns = (window.pressRuns || 0) + 1;
        })();
        return 'pressing'; })('%1', %2))");
    // Reads "undefined" until the first run ends. The press script returns at once and goes on in
    // timers, so its answer does not mean that the presses are over.
    const QString pressRuns = QStringLiteral("String(window.pressRuns)");
    const QString level = QStringLiteral("document.getElementById('zoom-level').textContent");
    const QString scale = QStringLiteral("String(d3.zoomTransform(svg.node()).k)");
    // 1.3 to the fifth is about 3.7 and to the sixth about 4.8, so the sixth press meets the limit
    // of 4 and the seventh must not pass it.
    evaluate(press.arg("zoom-in").arg(7));
    ASSERT_TRUE(waitFor(pressRuns, QStringLiteral("1")));
    EXPECT_TRUE(waitFor(level, QStringLiteral("400%"))) << evaluate(level).toStdString();
    EXPECT_TRUE(waitFor(scale, QStringLiteral("4"))) << evaluate(scale).toStdString();
    // From 4, eleven steps down give about 0.22 and twelve about 0.17, so the twelfth meets the
    // limit of 0.2 and the thirteenth tests that it holds.
    evaluate(press.arg("zoom-out").arg(13));
    ASSERT_TRUE(waitFor(pressRuns, QStringLiteral("2")));
    EXPECT_TRUE(waitFor(level, QStringLiteral("20%"))) << evaluate(level).toStdString();
    evaluate(press.arg("zoom-reset").arg(1));
    ASSERT_TRUE(waitFor(pressRuns, QStringLiteral("3")));
    EXPECT_TRUE(waitFor(level, QStringLiteral("100%"))) << evaluate(level).toStdString();
    // The level shows the scale alone; the offsets must return to 0 as well.
    const QString transform = QStringLiteral("JSON.stringify((t => [t.k, t.x, t.y])(d3.zoomTransform(svg.node())))");
    EXPECT_TRUE(waitFor(transform, QStringLiteral("[1,0,0]"))) << evaluate(transform).toStdString();
}

TEST_F(GraphWebViewTest, OnlyAClickOnACirclePostsItsIdAndOnlyAString)
{
    showGraph(drawingGraph());
    // The string form of the signal is needed because the pointer's type, QQuickItem, does not
    // declare nodeClicked.
    QSignalSpy clicks(webView(), SIGNAL(nodeClicked(QString)));
    // The bridge is null until it is connected, and a click before that could not be reported.
    ASSERT_TRUE(waitFor(QStringLiteral("graphBridge !== null"), QStringLiteral("true")));
    // Keeps the nodes still while positions are measured. The closing string gives the script a
    // simple value to return instead of the simulation object.
    evaluate(QStringLiteral("simulation.stop(); 'stopped'"));
    const QString circleOf = QStringLiteral("document.querySelectorAll('circle')[%1]");

    // A label lets the pointer through; whatever lies under it is not a circle.
    EXPECT_NE(evaluate(QStringLiteral("(t => { const b = t.getBoundingClientRect();"
                                      " return document.elementFromPoint(b.right - 2, b.top + b.height / 2).tagName; })"
                                      "(document.querySelectorAll('text')[1])")),
              QStringLiteral("text"));
    for (const QString &target : {QStringLiteral("document.querySelectorAll('text')[1]"),
                                  QStringLiteral("document.querySelectorAll('line')[0]"),
                                  QStringLiteral("document.querySelector('svg')")})
        evaluate(clickScript(target));
    // A press that drags the node swallows the click that ends it.
    evaluate(clickScript(circleOf.arg(1), 40, 30));
    // Values that are not strings reach the bridge and go no further.
    evaluate(QStringLiteral("graphBridge.nodeClick(42); graphBridge.nodeClick({ id: 'n0' });"
                            " graphBridge.nodeClick(null); graphBridge.nodeClick(['n0']); 'sent'"));
    // There is no event to wait for when nothing should happen, so a fixed time is given for a
    // stray signal to arrive.
    QTest::qWait(400);
    EXPECT_EQ(clicks.count(), 0);

    // The same circle that was dragged above now gets a plain click, which shows that the silence
    // so far was not a dead handler.
    EXPECT_EQ(evaluate(clickScript(circleOf.arg(1))), QStringLiteral("circle"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicks.count() > 0; }, test::waitCeiling()));
    // A second signal for the same click would arrive in this time.
    QTest::qWait(300);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.front().front().toString(), kHostile);
}

TEST_F(GraphWebViewTest, EachNodeIsAButtonNamedByItsLabelThatTheKeysOpen)
{
    showGraph(drawingGraph());
    QSignalSpy clicks(webView(), SIGNAL(nodeClicked(QString)));
    ASSERT_TRUE(waitFor(QStringLiteral("graphBridge !== null"), QStringLiteral("true")));

    // The element after the circle is its label, hidden from assistive technology so that the name
    // is not read twice.
    const QJsonArray circles = evaluateJson(QStringLiteral(
        "Array.from(document.querySelectorAll('.node circle')).map(c => [c.getAttribute('role'),"
        " c.getAttribute('aria-label'), c.tabIndex, c.nextElementSibling.getAttribute('aria-hidden')])")).toArray();
    ASSERT_EQ(circles.size(), 5);
    EXPECT_EQ(circles[0].toArray(), QJsonArray({"button", "Zero", 0, "true"}));
    EXPECT_EQ(circles[1].toArray()[1].toString(), kHostile) << "the name is the label as written";

    // Enter and Space on a focused node open it; any other key does not.
    const QString press = QStringLiteral("(c => { c.focus(); c.dispatchEvent(new KeyboardEvent('keydown',"
                                         " { key: '%1', bubbles: true, cancelable: true })); return 'pressed'; })"
                                         "(document.querySelectorAll('.node circle')[%2])");
    // The key that must do nothing goes first and on a node of its own: if it did open node 0,
    // that id would turn up among the clicks checked below.
    evaluate(press.arg("a").arg(0));
    evaluate(press.arg("Enter").arg(1));
    evaluate(press.arg(" ").arg(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicks.count() >= 2; }, test::waitCeiling()));
    QTest::qWait(300);
    ASSERT_EQ(clicks.count(), 2);
    EXPECT_EQ(clicks[0].front().toString(), kHostile);
    EXPECT_EQ(clicks[1].front().toString(), "n2");
}

TEST_F(GraphWebViewTest, ALargeGraphLoadsWholeAndALaterGraphChangesNothing)
{
    GraphData large;
    // 2000 labels of at least 1100 characters make 2,200,000, above the 2,097,152 asserted below.
    const QString longName = QString(1100, u'x');
    for (int i = 0; i < 2000; ++i)
        large.nodes.push_back(node(QStringLiteral("n%1").arg(i), QString::number(i) + longName, "tool", 1));
    ASSERT_GT(buildGraphPage(large)->size(), 2 * 1024 * 1024) << "the page must exceed a data address's limit";

    showGraph(large);
    ASSERT_TRUE(waitFor(QStringLiteral("document.querySelectorAll('circle').length"), QStringLiteral("2000")));
    // A running layout of 2000 nodes would keep the page busy and delay later answers.
    evaluate(QStringLiteral("simulation.stop(); 'stopped'"));

    window->rootObject()->setProperty("graph", QVariant::fromValue(EntityGraph(drawingGraph())));
    QTest::qWait(500);
    EXPECT_EQ(circleCount(), 2000);
    // Node 0's label is "0" and the long name; the later graph would show "Zero" here.
    EXPECT_EQ(evaluate(QStringLiteral("document.querySelector('text').textContent")), QStringLiteral("0") + longName);
}

TEST_F(GraphWebViewTest, ThePageCannotLeaveOrReachTheNetwork)
{
    // Counts what reaches it, so a blocked request shows as a missing one without any outside
    // network.
    test::LocalHttpServer server;
    showGraph(drawingGraph());
    ASSERT_TRUE(waitFor(QStringLiteral("document.querySelectorAll('circle').length"), QStringLiteral("5")));

    evaluate(QStringLiteral("window.open('%1/window'); 'opened'").arg(server.baseUrl()));
    evaluate(QStringLiteral("fetch('%1/fetched').catch(() => {}); 'fetched'").arg(server.baseUrl()));
    // Comes last because a navigation that succeeded would replace the page the other scripts run
    // in.
    evaluate(QStringLiteral("location.href = '%1/elsewhere'; 'left'").arg(server.baseUrl()));
    QTest::qWait(1500);
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(circleCount(), 5) << "the page was replaced";
}

TEST_F(GraphWebViewTest, APageWithAWrongIntegrityValueGetsNoD3)
{
    show(QStringLiteral("PlainWebViewHost.qml"));
    auto *profile = qobject_cast<QQuickWebEngineProfile *>(webView()->property("profile").value<QObject *>());
    ASSERT_NE(profile, nullptr);
    QByteArray page = *buildGraphPage(drawingGraph());
    // 48 bytes are the length of a SHA-384 digest, so the value is well formed and merely does not
    // match. Browsers ignore a malformed integrity value and would run the script.
    page.replace(kGraphPageD3Integrity, "sha384-" + QByteArray(48, '\0').toBase64());
    // URL scheme handlers belong to a profile, so the page is published with the handler of the
    // view's own profile.
    webView()->setProperty("url", GraphPageSchemeHandler::forProfile(profile)->publish(page));

    // The furniture is there and the script ran up to its first use of d3.
    ASSERT_TRUE(waitFor(QStringLiteral("typeof graphBridge"), QStringLiteral("object")));
    // Without this wait, d3 could be undefined just because it had not loaded yet.
    ASSERT_TRUE(waitFor(QStringLiteral("document.readyState"), QStringLiteral("complete")));
    EXPECT_EQ(evaluate(QStringLiteral("typeof d3")), QStringLiteral("undefined"));
    EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('zoom-level').textContent")), QStringLiteral("100%"));
    EXPECT_EQ(circleCount(), 0);
}

TEST_F(GraphWebViewTest, ScreenshotOfASmallGraph)
{
    GraphData graph{{node("a", "Ada Lovelace", "person", 3), node("b", "Analytical Engine", "product", 2),
                     node("c", "Notes on the Engine", "paper", 2), node("d", "Charles Babbage", "person", 2),
                     node("e", "Difference Engine", "tool", 1), node("f", "Royal Society", "company", 1),
                     node("g", "On Computable Numbers", "book", 1)},
                    {GraphEdge{"a", "b", 2, {}}, GraphEdge{"a", "c", 2, {}}, GraphEdge{"a", "d", 2, {}},
                     GraphEdge{"d", "e", 1, {}}, GraphEdge{"d", "f", 1, {}}, GraphEdge{"b", "g", 1, {}}}};
    showGraph(graph);
    ASSERT_TRUE(waitFor(QStringLiteral("document.querySelectorAll('circle').length"), QStringLiteral("7")));
    // Alpha falls as the layout cools; below 0.05 the nodes hardly move, so the picture shows a
    // nearly settled graph.
    ASSERT_TRUE(waitFor(QStringLiteral("simulation.alpha() < 0.05"), QStringLiteral("true")));
    test::saveScreenshot(*window, QStringLiteral("graph-web-view"));
}

} // namespace
} // namespace quillora
