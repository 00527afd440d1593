/*
 * Checks the JSON form of a graph in both directions: the exact text written, what survives a
 * round trip, and which texts the decoder refuses. Two of the tests start from the same two-node
 * graph. The further escaping for a script element is tested as a separate step on top of the
 * finished text, and it has to leave the decoded values unchanged.
 */
#include "graph/graphdata.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

GraphData smallGraph()
{
    return GraphData{{GraphNode{"A", "Alpha", "person", 1, "person"}, GraphNode{"C", "Gamma", "tool", 1, "tool"}},
                     {GraphEdge{"A", "C", 1, {"Third talk"}}}};
}

TEST(GraphJson, SmallGraphByteForByte)
{
    auto text = graphJsonText(smallGraph());
    ASSERT_TRUE(text.ok());
    // Keys come in alphabetical order at each level, so edges precede nodes, there is no
    // whitespace, and a whole number keeps a fraction: size 1 is written as 1.0.
    EXPECT_EQ(*text, QStringLiteral(R"({"edges":[{"sharedVideos":["Third talk"],"source":"A","target":"C","weight":1.0}],)"
                                    R"("nodes":[{"group":"person","id":"A","label":"Alpha","size":1.0,"type":"person"},)"
                                    R"({"group":"tool","id":"C","label":"Gamma","size":1.0,"type":"tool"}]})"));
    // An empty graph still writes both arrays, since the decoder refuses a text without edges.
    EXPECT_EQ(*graphJsonText(GraphData{}), R"({"edges":[],"nodes":[]})");
}

TEST(GraphJson, AwkwardLabelsRoundTripAndOnlyTheEmbeddingEscapesThem)
{
    const QString label = QStringLiteral("Say \"hi\" \\ back\nÄrger — </script><b>&amp;\u2028\u2029/x");
    GraphData graph = smallGraph();
    graph.nodes[0].label = label;
    graph.nodes[1].type = "gadget";
    graph.nodes[1].group = "gadget";

    auto text = graphJsonText(graph);
    ASSERT_TRUE(text.ok());
    // Standard escaping only: quotes, backslash and the line break; the rest stays as written.
    EXPECT_TRUE(text->contains(QStringLiteral(R"(Say \"hi\" \\ back\nÄrger — </script><b>&amp;)")));
    auto back = graphDataFromJsonText(*text);
    ASSERT_TRUE(back.ok()) << qPrintable(back.error());
    EXPECT_EQ(back->nodes[0].label, label);
    EXPECT_EQ(back->nodes[1].type, "gadget");
    EXPECT_EQ(back->nodes[1].group, "gadget");

    // The embedded form is still JSON: a < becomes a Unicode escape in the text, and parsing turns
    // it back into < in the value.
    const QString embedded = escapeJsonForScriptElement(*text);
    EXPECT_FALSE(embedded.contains(u'<'));
    EXPECT_FALSE(embedded.contains(u'>'));
    EXPECT_FALSE(embedded.contains(u'&'));
    EXPECT_FALSE(embedded.contains(QChar(0x2028)));
    EXPECT_FALSE(embedded.contains(QChar(0x2029)));
    auto embeddedBack = graphDataFromJsonText(embedded);
    ASSERT_TRUE(embeddedBack.ok());
    EXPECT_EQ(embeddedBack->nodes[0].label, label);
}

TEST(GraphJson, EmbeddingEscapesAreSixCharacterUnicodeEscapes)
{
    EXPECT_EQ(escapeJsonForScriptElement(QStringLiteral("\"</script>&\u2028\u2029\"")),
              QStringLiteral(R"("\u003c/script\u003e\u0026\u2028\u2029")"));
    // A backslash that JSON already escaped is left alone, so "\\u003c" keeps meaning that text.
    EXPECT_EQ(escapeJsonForScriptElement(QStringLiteral(R"("\\u003c")")), QStringLiteral(R"("\\u003c")"));
}

TEST(GraphJson, DecodingNeedsEveryKeyWithItsKind)
{
    struct Case {
        const char *name;
        const char *json;
        bool decodes;
    };
    // A key that is absent, null or of another kind fails the whole text, with no default filled
    // in.
    const Case cases[] = {
        {"whole numbers without a fraction", R"({"nodes":[{"id":"A","label":"a","type":"t","size":2,"group":"t"}],"edges":[]})", true},
        {"unknown keys ignored", R"({"nodes":[],"edges":[],"extra":1})", true},
        {"missing edges", R"({"nodes":[]})", false},
        {"node without group", R"({"nodes":[{"id":"A","label":"a","type":"t","size":2}],"edges":[]})", false},
        {"size as text", R"({"nodes":[{"id":"A","label":"a","type":"t","size":"2","group":"t"}],"edges":[]})", false},
        {"edge without titles", R"({"nodes":[],"edges":[{"source":"A","target":"B","weight":1}]})", false},
        {"null label", R"({"nodes":[{"id":"A","label":null,"type":"t","size":2,"group":"t"}],"edges":[]})", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(graphDataFromJsonText(QString::fromUtf8(c.json)).ok(), c.decodes);
    }
    EXPECT_FALSE(graphDataFromJsonText("{").ok());
}

} // namespace
} // namespace quillora
