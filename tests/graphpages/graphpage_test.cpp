/*
 * Checks the HTML that buildGraphPage makes from a graph. The tests cut the JSON back out of the
 * page, parse it and compare it with the source graph, so both the escaping and the content are
 * covered. Further tests cover graphs that have no JSON form, the fixed controls around an empty
 * graph, and the hash that ties the page to the bundled d3 script.
 */
#include "graphpages/graphpage.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

#include <limits>

namespace quillora {
namespace {

// The text the page builder wrote between its two fixed parts.
QString jsonRegion(const QByteArray &page)
{
    const QByteArray opening = "const data = ";
    // A missing opening shows up below: indexOf gives -1, so start is 12, which is not greater
    // than the opening's 13 characters. A missing end gives -1 as well and fails the second check.
    const qsizetype start = page.indexOf(opening) + opening.size();
    const qsizetype end = page.indexOf(";\nlet graphBridge", start);
    EXPECT_GT(start, opening.size());
    EXPECT_GT(end, start);
    return QString::fromUtf8(page.mid(start, end - start));
}

// Dereferences without a check, so pass only graphs that have a JSON form, which excludes NaN and
// infinite numbers.
QString canonicalJson(const GraphData &graph) { return *graphJsonText(graph); }

GraphData graphNamed(const QString &id, const QString &label)
{
    // The text under test goes into a node's id and label and into the edge, so one graph tries it
    // in each of those places.
    return GraphData{{GraphNode{id, label, "person", 2, "person"}, GraphNode{"plain", "Plain", "tool", 1, "tool"}},
                     {GraphEdge{id, "plain", 1, {label}}}};
}

TEST(GraphPage, HostileNamesStayInsideTheJsonAndReadBackUnchanged)
{
    struct Case {
        const char *name;
        QString text;
    };
    const Case cases[] = {
        {"script end", QStringLiteral("</script><script>alert(1)</script>")},
        {"ampersand and markup", QStringLiteral("R&D <b>bold</b> &amp;")},
        {"quotes and backslash", QStringLiteral("say \"hi\" it's \\ back\\")},
        {"line and paragraph separators", QStringLiteral("one\u2028two\u2029three")},
        {"non-ASCII letters", QStringLiteral("Ærø — 東京 — Ünïcødé")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const GraphData graph = graphNamed(c.text, c.text);

        const Result<QByteArray, QString> page = buildGraphPage(graph);
        ASSERT_TRUE(page.ok());
        const QString json = jsonRegion(*page);
        // The JSON stands inside a script element, where a raw "</script>" would end the script
        // early. These characters may therefore appear only in escaped form.
        for (const QChar forbidden : {QChar(u'<'), QChar(u'>'), QChar(u'&'), QChar(0x2028), QChar(0x2029)})
            EXPECT_FALSE(json.contains(forbidden)) << "holds U+" << std::hex << int(forbidden.unicode());
        const Result<GraphData, QString> back = graphDataFromJsonText(json);
        ASSERT_TRUE(back.ok()) << qPrintable(back.error());
        EXPECT_EQ(canonicalJson(*back), canonicalJson(graph));
    }
}

TEST(GraphPage, AGraphWithoutAJsonFormGivesNoPage)
{
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        GraphData graph = graphNamed("a", "A");
        graph.nodes[0].size = bad;
        EXPECT_FALSE(buildGraphPage(graph).ok());
        graph = graphNamed("a", "A");
        // The graph is rebuilt first, so the edge alone is at fault. Negating also brings in
        // negative infinity, while NaN stays NaN.
        graph.edges[0].weight = -bad;
        EXPECT_FALSE(buildGraphPage(graph).ok());
    }
}

TEST(GraphPage, TheEmptyGraphGivesOnlyTheFurniture)
{
    const Result<QByteArray, QString> page = buildGraphPage(GraphData{});
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(jsonRegion(*page), QStringLiteral(R"({"edges":[],"nodes":[]})"));
    for (const char *furniture :
         {"id=\"zoom-in\" title=\"Zoom in\" aria-label=\"Zoom in\"", "class=\"zoom-level\" role=\"status\" aria-label=\"Zoom level\">100%<",
          "id=\"zoom-out\" title=\"Zoom out\" aria-label=\"Zoom out\"", "id=\"zoom-reset\" title=\"Reset\" aria-label=\"Reset zoom\"",
          "class=\"hint\" aria-hidden=\"true\">Scroll to zoom &#xb7; drag to pan<",
          "<svg role=\"group\" aria-label=\"Knowledge graph\"></svg>"})
        EXPECT_TRUE(page->contains(furniture)) << furniture;
}

TEST(GraphPage, TheServedD3IsTheOneThePageTrusts)
{
    QFile script(QStringLiteral(":/graphpages/d3.v7.min.js"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    // This is the form of a script tag's integrity attribute; a browser refuses the script when
    // the hash differs. Replacing the d3 file therefore means changing kGraphPageD3Integrity too.
    const QByteArray integrity =
        "sha384-" + QCryptographicHash::hash(script.readAll(), QCryptographicHash::Sha384).toBase64();
    EXPECT_EQ(integrity, QByteArray(kGraphPageD3Integrity));
    EXPECT_TRUE(buildGraphPage(GraphData{})->contains("integrity=\"" + integrity + "\""));
    // The licence travels with the file.
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/graphpages/LICENSE")));
}

} // namespace
} // namespace quillora
