/*
 * Pins the exact text that the four graph builders produce and checks the GraphML output with two
 * outside readers. The first tests are pure string comparisons: most feed a small graph to the
 * builders and compare whole documents, so a changed space or newline fails. The later ones write
 * GraphML into a temporary home and run xmllint and networkx on it, which shows that the escaping
 * and the number format hold up in a real parser. Those two need the programs installed on the
 * machine.
 */
#include "export/markdownexporter.h"

#include "export/textfile.h"
#include "support/temphome.h"
#include "support/waitceiling.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "qstringprinter.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace quillora {
namespace {

using namespace MarkdownExporter;

// Fills the fifth field with the type as well and sets the number to 1, so that a test spells out
// only id, label and type.
GraphNode node(const QString &id, const QString &label, const QString &type)
{
    return GraphNode{id, label, type, 1, type};
}

// Escaping in labels, a node without edges, a self-loop, an edge with no shared
// videos and an edge whose other end is not a node.
GraphData sampleGraph()
{
    // The weights and the lists of shared titles vary independently: the third edge has weight 0.5
    // with one title, the last has weight 1 with none. The Mermaid test relies on this to show
    // that the list decides whether an edge gets a label and the weight decides the number in it.
    return GraphData{
        {node(QStringLiteral("ent-42:a"), QStringLiteral("R&D <core>"), QStringLiteral("company")),
         node(QStringLiteral("b"), QStringLiteral("Say \"hi\""), QStringLiteral("person")),
         node(QStringLiteral("c"), QStringLiteral("Lonely"), QStringLiteral("tool"))},
        {{QStringLiteral("ent-42:a"), QStringLiteral("b"), 2, {QStringLiteral("Video 1"), QStringLiteral("Video 2")}},
         {QStringLiteral("b"), QStringLiteral("b"), 1, {QStringLiteral("V")}},
         {QStringLiteral("ent-42:a"), QStringLiteral("ghost"), 0.5, {QStringLiteral("X")}},
         {QStringLiteral("ent-42:a"), QStringLiteral("b"), 1, {}}},
    };
}

// The key ids declared here are the ones that the data elements of nodes and edges refer to. The
// weight is declared as a double, so a reader parses it as a number, not as text.
const QString graphMLHead = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n"
    "  <key id=\"label\" for=\"node\" attr.name=\"label\" attr.type=\"string\"/>\n"
    "  <key id=\"type\" for=\"node\" attr.name=\"type\" attr.type=\"string\"/>\n"
    "  <key id=\"weight\" for=\"edge\" attr.name=\"weight\" attr.type=\"double\"/>\n"
    "  <graph edgedefault=\"undirected\">\n");
// There is no newline after the closing tag, and the comparisons are exact.
const QString graphMLTail = QStringLiteral("  </graph>\n</graphml>");
// Ends with the fence that closes the Mermaid block, again without a final newline. The class
// definitions appear even for an empty graph.
const QString mermaidClasses = QStringLiteral("    classDef person fill:#b3d9ff,stroke:#0066cc\n"
                                              "    classDef company fill:#ffd9b3,stroke:#cc6600\n"
                                              "    classDef product fill:#d9b3ff,stroke:#6600cc\n"
                                              "    classDef tool fill:#b3ffb3,stroke:#00cc66\n"
                                              "    classDef paper fill:#ffffb3,stroke:#cccc00\n"
                                              "    classDef book fill:#ffb3d9,stroke:#cc0066\n"
                                              "```");

TEST(GraphExports, TheEmptyGraphInAllFourForms)
{
    EXPECT_EQ(makeGraphML({}, {}), graphMLHead + graphMLTail);
    // Without nodes the Obsidian text keeps its heading, while the Logseq text has no heading to
    // keep and is empty.
    EXPECT_EQ(makeObsidianGraph({}, {}), QStringLiteral("# Knowledge Graph\n"));
    EXPECT_EQ(makeLogseqGraph({}, {}), QString());
    EXPECT_EQ(makeMermaidGraph({}, {}),
              QStringLiteral("# Knowledge Graph\n\n```mermaid\ngraph LR\n") + mermaidClasses);
}

TEST(GraphExports, GraphML)
{
    const GraphData graph = sampleGraph();
    // Edges are numbered by their position, e0 to e3, so the two edges from ent-42:a to b stay
    // distinct. The edge to ghost is written too, although no node has that id. Quotes in a label
    // become &quot; and whole weights keep a decimal, as in 2.0.
    EXPECT_EQ(makeGraphML(graph.nodes, graph.edges),
              graphMLHead + QStringLiteral("    <node id=\"ent-42:a\">\n"
                                           "      <data key=\"label\">R&amp;D &lt;core&gt;</data>\n"
                                           "      <data key=\"type\">company</data>\n"
                                           "    </node>\n"
                                           "    <node id=\"b\">\n"
                                           "      <data key=\"label\">Say &quot;hi&quot;</data>\n"
                                           "      <data key=\"type\">person</data>\n"
                                           "    </node>\n"
                                           "    <node id=\"c\">\n"
                                           "      <data key=\"label\">Lonely</data>\n"
                                           "      <data key=\"type\">tool</data>\n"
                                           "    </node>\n"
                                           "    <edge id=\"e0\" source=\"ent-42:a\" target=\"b\">\n"
                                           "      <data key=\"weight\">2.0</data>\n"
                                           "    </edge>\n"
                                           "    <edge id=\"e1\" source=\"b\" target=\"b\">\n"
                                           "      <data key=\"weight\">1.0</data>\n"
                                           "    </edge>\n"
                                           "    <edge id=\"e2\" source=\"ent-42:a\" target=\"ghost\">\n"
                                           "      <data key=\"weight\">0.5</data>\n"
                                           "    </edge>\n"
                                           "    <edge id=\"e3\" source=\"ent-42:a\" target=\"b\">\n"
                                           "      <data key=\"weight\">1.0</data>\n"
                                           "    </edge>\n") +
                  graphMLTail);
}

TEST(GraphExports, GraphMLCarriesNoCharacterXmlCannotHold)
{
    // XML 1.0 allows the tab but not U+0007, U+0000, U+FFFE or half of a surrogate pair. Each of
    // those four becomes one U+FFFD, so the text keeps its length. The emoji is a complete pair in
    // UTF-16 and has to survive, which a check of single code units would get wrong. The lone
    // surrogate is added as a QChar because a string literal cannot spell it.
    const std::vector<GraphNode> nodes{
        node(QStringLiteral("x"), QStringLiteral("bell\u0007 tab\t nul") + QChar(0) + QChar(0xFFFE) + QChar(0xD800) +
                                      QStringLiteral(" it's \U0001F600"),
             QStringLiteral("t"))};
    EXPECT_TRUE(makeGraphML(nodes, {}).contains(
        QStringLiteral("<data key=\"label\">bell\uFFFD tab\t nul\uFFFD\uFFFD\uFFFD it's \U0001F600</data>")));
}

TEST(GraphExports, ObsidianAndLogseq)
{
    const GraphData graph = sampleGraph();
    // An edge is listed under both of its ends, so the first one appears under R&D <core> and
    // again under Say "hi". The self-loop appears just once under its node, and the edge to ghost
    // is left out because there is no label to link to. Two edges between the same nodes give two
    // lines, and one without shared titles still prints an empty "(via: )". Lonely has no edges
    // and so no "Connected to:" line. Labels are not escaped.
    EXPECT_EQ(makeObsidianGraph(graph.nodes, graph.edges), QStringLiteral("# Knowledge Graph\n"
                                                                          "\n"
                                                                          "## [[R&D <core>]]\n"
                                                                          "Type: company\n"
                                                                          "Connected to:\n"
                                                                          "- [[Say \"hi\"]] (via: Video 1, Video 2)\n"
                                                                          "- [[Say \"hi\"]] (via: )\n"
                                                                          "\n"
                                                                          "## [[Say \"hi\"]]\n"
                                                                          "Type: person\n"
                                                                          "Connected to:\n"
                                                                          "- [[R&D <core>]] (via: Video 1, Video 2)\n"
                                                                          "- [[Say \"hi\"]] (via: V)\n"
                                                                          "- [[R&D <core>]] (via: )\n"
                                                                          "\n"
                                                                          "## [[Lonely]]\n"
                                                                          "Type: tool\n"));
    // Follows the same rules for both ends, the self-loop, the duplicate and ghost, but leaves out
    // the shared titles. Lines are separated by newlines, not ended by them, so the last one has
    // none.
    EXPECT_EQ(makeLogseqGraph(graph.nodes, graph.edges), QStringLiteral("- [[R&D <core>]]\n"
                                                                        "  type:: company\n"
                                                                        "  - connected to [[Say \"hi\"]]\n"
                                                                        "  - connected to [[Say \"hi\"]]\n"
                                                                        "- [[Say \"hi\"]]\n"
                                                                        "  type:: person\n"
                                                                        "  - connected to [[R&D <core>]]\n"
                                                                        "  - connected to [[Say \"hi\"]]\n"
                                                                        "  - connected to [[R&D <core>]]\n"
                                                                        "- [[Lonely]]\n"
                                                                        "  type:: tool"));
}

TEST(GraphExports, ObsidianOnlyEdgeToAMissingNodeKeepsTheHeading)
{
    const std::vector<GraphNode> nodes{node(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("book"))};
    const std::vector<GraphEdge> edges{{QStringLiteral("gone"), QStringLiteral("a"), 1, {QStringLiteral("V")}}};
    // The node does have an edge, so "Connected to:" is printed, and only then does the missing
    // other end drop the single entry. The Logseq form has no such heading and shows nothing of
    // the edge.
    EXPECT_EQ(makeObsidianGraph(nodes, edges),
              QStringLiteral("# Knowledge Graph\n\n## [[A]]\nType: book\nConnected to:\n"));
    EXPECT_EQ(makeLogseqGraph(nodes, edges), QStringLiteral("- [[A]]\n  type:: book"));
}

TEST(GraphExports, RepeatedIdsResolveToTheFirstNode)
{
    const std::vector<GraphNode> nodes{node(QStringLiteral("a"), QStringLiteral("First"), QStringLiteral("book")),
                                       node(QStringLiteral("a"), QStringLiteral("Second"), QStringLiteral("book")),
                                       node(QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("book"))};
    const std::vector<GraphEdge> edges{{QStringLiteral("b"), QStringLiteral("a"), 1, {}}};
    // The edge names id a, which two nodes carry. A lookup table that overwrites on insertion
    // would link to Second instead.
    EXPECT_TRUE(makeLogseqGraph(nodes, edges).endsWith(QStringLiteral("- [[B]]\n  type:: book\n  - connected to [[First]]")));
}

TEST(GraphExports, Mermaid)
{
    const GraphData graph = sampleGraph();
    // Node ids get the prefix n, and characters such as "-" and ":" turn into underscores, so
    // ent-42:a becomes nent_42_a. Unlike the two link formats, this one keeps the edge to ghost.
    // Its weight of 0.5 is cut to 0 and still shown, while the last edge has no shared titles and
    // gets a plain line without a label.
    EXPECT_EQ(makeMermaidGraph(graph.nodes, graph.edges),
              QStringLiteral("# Knowledge Graph\n"
                             "\n"
                             "```mermaid\n"
                             "graph LR\n"
                             "    nent_42_a[\"R#amp;D #lt;core#gt;\"]:::company\n"
                             "    nb[\"Say #quot;hi#quot;\"]:::person\n"
                             "    nc[\"Lonely\"]:::tool\n"
                             "    nent_42_a ---|2 shared| nb\n"
                             "    nb ---|1 shared| nb\n"
                             "    nent_42_a ---|0 shared| nghost\n"
                             "    nent_42_a --- nb\n") +
                  mermaidClasses);

    // Each row: a label or type and the node line it gives.
    const struct {
        // Labels use Mermaid's own entity form, where "#" opens a code. A "#" from the label must
        // therefore be replaced, but not one that the escaping itself has just added: "C# &lt;"
        // gives "C#35; #amp;lt;". The bar becomes U+FF0F, and \r\n gives two spaces because each
        // character is replaced by itself. In a type, every character that does not fit a class
        // name becomes one underscore, so the newline and four spaces after person give five.
        const char *name;
        QString label;
        QString type;
        QString line;
    } cases[] = {
        {"bars and line breaks", QStringLiteral("a|b\nc\r\nd"), QStringLiteral("gadget"),
         QStringLiteral("n__1[\"a\uFF0Fb c  d\"]:::gadget")},
        {"markup a renderer of HTML labels would run", QStringLiteral("</script><img src=x onerror=alert(1)>"),
         QStringLiteral("person"),
         QStringLiteral("n__1[\"#lt;/script#gt;#lt;img src=x onerror=alert(1)#gt;\"]:::person")},
        {"a label's own entity code stays text", QStringLiteral("C# &lt; #quot;"), QStringLiteral("tool"),
         QStringLiteral("n__1[\"C#35; #amp;lt; #35;quot;\"]:::tool")},
        {"a type that would end the line and add a statement", QStringLiteral("X"),
         QStringLiteral("person\n    click n__1 href \"javascript:alert(1)\""),
         QStringLiteral("n__1[\"X\"]:::person_____click_n__1_href__javascript_alert_1__")},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // Both the accented letter and the space are replaced, which makes the id n__1 in each
        // row.
        const std::vector<GraphNode> nodes{node(QStringLiteral("é 1"), row.label, row.type)};
        const QString text = makeMermaidGraph(nodes, {});
        // The newlines on both sides make this match a complete line, so nothing may follow the
        // class name.
        EXPECT_TRUE(text.contains(QStringLiteral("\n    ") + row.line + QLatin1Char('\n'))) << text.toStdString();
        // Four newlines come from the heading, the blank line, the fence and "graph LR", one from
        // the node and six from the class definitions. The closing fence has none, so a line break
        // let through from a label or type would make it 12.
        EXPECT_EQ(text.count(QLatin1Char('\n')), 11) << "one line per node";
    }
}

TEST(GraphExports, WeightsReadBackToTheSameDouble)
{
    // The text is the shortest that reads back to the same value. A whole number gets ".0" unless
    // it is written with an exponent, so 2 gives 2.0 but 1e20 stays 1e+20.
    const std::pair<double, const char *> cases[] = {
        {2, "2.0"}, {0.5, "0.5"}, {1.0 / 3, "0.3333333333333333"}, {1e20, "1e+20"}, {1e-7, "1e-07"}, {-3, "-3.0"},
    };
    for (const auto &[weight, text] : cases) {
        SCOPED_TRACE(text);
        const std::string written = graphMLWeight(weight).toStdString();
        EXPECT_EQ(written, text);
        double readBack = 0;
        // from_chars ignores the locale and stops at the first character it cannot use. Checking
        // the end as well as the error proves that the whole text is one number.
        const auto [end, error] = std::from_chars(written.data(), written.data() + written.size(), readBack);
        EXPECT_EQ(error, std::errc());
        EXPECT_EQ(end, written.data() + written.size());
        // Exact equality is intended here: a single lost digit in 1.0 / 3 would show.
        EXPECT_EQ(readBack, weight);
    }
    constexpr double inf = std::numeric_limits<double>::infinity();
    // These are the spellings XML Schema gives for the special values of a double, which differ
    // from the "inf" and "nan" of the C library.
    EXPECT_EQ(graphMLWeight(inf), QStringLiteral("INF"));
    EXPECT_EQ(graphMLWeight(-inf), QStringLiteral("-INF"));
    EXPECT_EQ(graphMLWeight(std::nan("")), QStringLiteral("NaN"));

    // Mermaid shows the weight truncated, and 0 for what an integer cannot hold.
    const std::pair<double, const char *> labels[] = {{2.9, "|2 shared|"}, {-1.5, "|-1 shared|"},  {inf, "|0 shared|"},
                                                      {-inf, "|0 shared|"}, {std::nan(""), "|0 shared|"},
                                                      {1e30, "|0 shared|"}};
    const std::vector<GraphNode> nodes{node(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("tool"))};
    for (const auto &[weight, label] : labels) {
        SCOPED_TRACE(weight);
        // The title is needed, because an edge without shared titles gets no label at all and the
        // weight would not be visible. Truncation goes toward zero, so -1.5 shows as -1.
        // Converting infinity, NaN or 1e30 to an integer directly is undefined in C++, so the
        // range has to be checked before the conversion.
        const std::vector<GraphEdge> edges{{QStringLiteral("a"), QStringLiteral("a"), weight, {QStringLiteral("V")}}};
        EXPECT_TRUE(makeMermaidGraph(nodes, edges).contains(QStringLiteral("    na ---") + QString::fromUtf8(label) +
                                                             QStringLiteral(" na\n")));
    }
}

// Gives the tests that run another program a real GraphML file inside the temporary home.
class GraphReadersTest : public test::TempHomeTest {
protected:
    // Uses EXPECT because the ASSERT macros return without a value and so work only in void
    // functions. The file name is fixed, so a test should write one graph at a time.
    QString written(const GraphData &graph)
    {
        const QString path = home.path() + QStringLiteral("/graph.graphml");
        EXPECT_TRUE(writeTextFile(path, makeGraphML(graph.nodes, graph.edges)).ok());
        return path;
    }
};

TEST_F(GraphReadersTest, XmllintAcceptsLabelsWithMarkupQuotesAndControlCharacters)
{
    // The awkward id stands in the node's id attribute and in the edge's source and target, so
    // attributes are tested as well as element text. A raw U+0001 would make the document
    // ill-formed.
    const GraphData graph{{node(QStringLiteral("a&<\"'"), QStringLiteral("R&D <core> \"q\" it's \u0001"),
                                QStringLiteral("ty>pe"))},
                          {{QStringLiteral("a&<\"'"), QStringLiteral("a&<\"'"), 1, {}}}};
    QProcess lint;
    // xmllint takes no "--"; the path is absolute, so it cannot read as an option.
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), written(graph)});
    // Also returns false when the program could not be started, so a machine without xmllint fails
    // here and not at the exit code.
    ASSERT_TRUE(lint.waitForFinished(test::waitCeiling()));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}

TEST_F(GraphReadersTest, NetworkxReadsTheSameNodesLabelsTypesAndWeights)
{
    const GraphData graph{{node(QStringLiteral("p1"), QStringLiteral("A & B"), QStringLiteral("person")),
                           node(QStringLiteral("p2"), QStringLiteral("x < y > z"), QStringLiteral("paper")),
                           node(QStringLiteral("p3"), QStringLiteral("say \"q\" it's"), QStringLiteral("tool"))},
                          {{QStringLiteral("p1"), QStringLiteral("p2"), 2, {QStringLiteral("V")}},
                           {QStringLiteral("p2"), QStringLiteral("p3"), 1.0 / 3, {}},
                           {QStringLiteral("p3"), QStringLiteral("p1"), 1e-7, {}}}};
    // With -c, Python puts "-c" in argv[0] and the path in argv[1]. The attributes are looked up
    // by the attr.name values from the GraphML head. JSON carries the result back without a text
    // format of its own to parse.
    const char *script = "import json, sys, networkx\n"
                         "g = networkx.read_graphml(sys.argv[1])\n"
                         "print(json.dumps({'nodes': [[n, d['label'], d['type']] for n, d in g.nodes(data=True)],"
                         " 'edges': [[a, b, d['weight']] for a, b, d in g.edges(data=True)]}))\n";
    QProcess python;
    // The Debian interpreter, which has the packages scripts/deps installs.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), written(graph)});
    ASSERT_TRUE(python.waitForFinished(test::waitCeiling()));
    // Stops here on a failed script, so the reason comes from Python's error output and not from
    // an empty JSON document.
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonObject read = QJsonDocument::fromJson(python.readAllStandardOutput()).object();

    const QJsonArray nodes = read.value(QStringLiteral("nodes")).toArray();
    ASSERT_EQ(nodes.size(), 3);
    // Nodes can be compared by index because networkx keeps them in the order of the file.
    for (qsizetype i = 0; i < 3; ++i) {
        const QJsonArray n = nodes.at(i).toArray();
        EXPECT_EQ(n.at(0).toString(), graph.nodes[i].id);
        EXPECT_EQ(n.at(1).toString(), graph.nodes[i].label);
        EXPECT_EQ(n.at(2).toString(), graph.nodes[i].type);
    }
    const QJsonArray edges = read.value(QStringLiteral("edges")).toArray();
    ASSERT_EQ(edges.size(), 3);
    // Edges cannot be compared in file order. The graph is undirected and networkx walks it node
    // by node: p1 reports its edges to p2 and p3 first, then p2 reports the one to p3. The weights
    // thus arrive as 2, 1e-7, 1/3, and sorting makes the order irrelevant.
    std::vector<double> weights;
    for (const QJsonValue &edge : edges)
        weights.push_back(edge.toArray().at(2).toDouble());
    std::sort(weights.begin(), weights.end());
    EXPECT_EQ(weights, (std::vector<double>{1e-7, 1.0 / 3, 2}));
}

} // namespace
} // namespace quillora
