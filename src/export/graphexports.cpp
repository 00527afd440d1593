#include "export/markdownexporter.h"

#include "export/xmltext.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace quillora::MarkdownExporter {

namespace {

// Looks nodes up by id; when ids repeat, the first node with the id wins.
class NodeLookup {
public:
    explicit NodeLookup(const std::vector<GraphNode> &nodes)
    {
        for (const GraphNode &node : nodes) {
            if (!m_nodes.contains(node.id))
                m_nodes.insert(node.id, &node);
        }
    }
    const GraphNode *find(const QString &id) const { return m_nodes.value(id, nullptr); }

private:
    QHash<QString, const GraphNode *> m_nodes;
};

// The node at the other end of an edge of `node`: the target when the node is
// the source, else the source; a self-loop names the node itself.
QString otherEnd(const GraphEdge &edge, const GraphNode &node)
{
    return edge.source == node.id ? edge.target : edge.source;
}

bool belongsTo(const GraphEdge &edge, const GraphNode &node)
{
    return edge.source == node.id || edge.target == node.id;
}

QString mermaidId(const QString &id)
{
    static const QRegularExpression outsideAlphabet(QStringLiteral("[^A-Za-z0-9]"));
    return QStringLiteral("n") + QString(id).replace(outsideAlphabet, QStringLiteral("_"));
}

// A label as Mermaid shows it, whatever its renderer: the characters that end the
// quoted text or that an HTML label would read as markup are written as Mermaid's
// entity codes, "#" first so that a label's own "#lt;" stays text; a line break would
// end the statement.
QString mermaidSafe(const QString &text)
{
    return QString(text)
        .replace(QLatin1Char('#'), QStringLiteral("#35;"))
        .replace(QLatin1Char('&'), QStringLiteral("#amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("#lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("#gt;"))
        .replace(QLatin1Char('"'), QStringLiteral("#quot;"))
        .replace(QLatin1Char('|'), QChar(0xFF0F))
        .replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// The class a node gets is named by its type; any character a class name cannot
// hold becomes "_", so a type from a provider cannot end the line and add statements.
QString mermaidClass(const QString &type)
{
    static const QRegularExpression outsideName(QStringLiteral("[^A-Za-z0-9_-]"));
    return QString(type).replace(outsideName, QStringLiteral("_"));
}

// Mermaid's edge label shows the weight as a whole number; one that is not finite
// or does not fit a 64-bit integer shows 0 rather than being cast.
QString mermaidWeight(double weight)
{
    if (!std::isfinite(weight) || weight >= 9.2e18 || weight <= -9.2e18)
        return QStringLiteral("0");
    return QString::number(static_cast<qint64>(weight));
}

} // namespace

QString graphMLWeight(double weight)
{
    if (std::isnan(weight))
        return QStringLiteral("NaN");
    if (std::isinf(weight))
        return weight > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    std::array<char, 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), weight);
    QString text = QString::fromLatin1(buffer.data(), end - buffer.data());
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QString makeGraphML(const std::vector<GraphNode> &nodes, const std::vector<GraphEdge> &edges)
{
    QStringList lines{
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
        QStringLiteral("<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">"),
        QStringLiteral("  <key id=\"label\" for=\"node\" attr.name=\"label\" attr.type=\"string\"/>"),
        QStringLiteral("  <key id=\"type\" for=\"node\" attr.name=\"type\" attr.type=\"string\"/>"),
        QStringLiteral("  <key id=\"weight\" for=\"edge\" attr.name=\"weight\" attr.type=\"double\"/>"),
        QStringLiteral("  <graph edgedefault=\"undirected\">"),
    };
    for (const GraphNode &node : nodes) {
        lines << QStringLiteral("    <node id=\"%1\">").arg(xmlEscaped(node.id))
              << QStringLiteral("      <data key=\"label\">%1</data>").arg(xmlEscaped(node.label))
              << QStringLiteral("      <data key=\"type\">%1</data>").arg(xmlEscaped(node.type))
              << QStringLiteral("    </node>");
    }
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const GraphEdge &edge = edges[i];
        lines << QStringLiteral("    <edge id=\"e%1\" source=\"%2\" target=\"%3\">")
                     .arg(QString::number(i), xmlEscaped(edge.source), xmlEscaped(edge.target))
              << QStringLiteral("      <data key=\"weight\">%1</data>").arg(graphMLWeight(edge.weight))
              << QStringLiteral("    </edge>");
    }
    lines << QStringLiteral("  </graph>") << QStringLiteral("</graphml>");
    return lines.join(QLatin1Char('\n'));
}

QString makeObsidianGraph(const std::vector<GraphNode> &nodes, const std::vector<GraphEdge> &edges)
{
    const NodeLookup lookup(nodes);
    QStringList lines{QStringLiteral("# Knowledge Graph"), QString()};
    for (const GraphNode &node : nodes) {
        lines << QStringLiteral("## [[%1]]").arg(node.label) << QStringLiteral("Type: ") + node.type;
        bool connected = false;
        for (const GraphEdge &edge : edges) {
            if (!belongsTo(edge, node))
                continue;
            if (!connected)
                lines << QStringLiteral("Connected to:");
            connected = true;
            if (const GraphNode *other = lookup.find(otherEnd(edge, node)))
                lines << QStringLiteral("- [[%1]] (via: %2)").arg(other->label, edge.sharedVideos.join(QStringLiteral(", ")));
        }
        lines << QString();
    }
    return lines.join(QLatin1Char('\n'));
}

QString makeLogseqGraph(const std::vector<GraphNode> &nodes, const std::vector<GraphEdge> &edges)
{
    const NodeLookup lookup(nodes);
    QStringList lines;
    for (const GraphNode &node : nodes) {
        lines << QStringLiteral("- [[%1]]").arg(node.label) << QStringLiteral("  type:: ") + node.type;
        for (const GraphEdge &edge : edges) {
            if (!belongsTo(edge, node))
                continue;
            if (const GraphNode *other = lookup.find(otherEnd(edge, node)))
                lines << QStringLiteral("  - connected to [[%1]]").arg(other->label);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

QString makeMermaidGraph(const std::vector<GraphNode> &nodes, const std::vector<GraphEdge> &edges)
{
    QStringList lines{QStringLiteral("# Knowledge Graph"), QString(), QStringLiteral("```mermaid"),
                      QStringLiteral("graph LR")};
    for (const GraphNode &node : nodes)
        lines << QStringLiteral("    %1[\"%2\"]:::%3").arg(mermaidId(node.id), mermaidSafe(node.label), mermaidClass(node.type));
    for (const GraphEdge &edge : edges) {
        QString line = QStringLiteral("    ") + mermaidId(edge.source) + QStringLiteral(" ---");
        if (!edge.sharedVideos.isEmpty())
            line += QStringLiteral("|%1 shared|").arg(mermaidSafe(mermaidWeight(edge.weight)));
        lines << line + QLatin1Char(' ') + mermaidId(edge.target);
    }
    lines << QStringLiteral("    classDef person fill:#b3d9ff,stroke:#0066cc")
          << QStringLiteral("    classDef company fill:#ffd9b3,stroke:#cc6600")
          << QStringLiteral("    classDef product fill:#d9b3ff,stroke:#6600cc")
          << QStringLiteral("    classDef tool fill:#b3ffb3,stroke:#00cc66")
          << QStringLiteral("    classDef paper fill:#ffffb3,stroke:#cccc00")
          << QStringLiteral("    classDef book fill:#ffb3d9,stroke:#cc0066") << QStringLiteral("```");
    return lines.join(QLatin1Char('\n'));
}

} // namespace quillora::MarkdownExporter
