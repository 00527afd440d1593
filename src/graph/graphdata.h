#pragma once

#include "base/result.h"
#include "store/record.h"

#include <QString>
#include <QStringList>

#include <tuple>
#include <vector>

namespace quillora {

// One entity of the graph.
struct GraphNode {
    // The entity's id; unique within a graph.
    QString id;
    // The canonical name, shown beside the node.
    QString label;
    QString type;
    // Distinct videos of the scope that mention the entity; a whole number, at least 1.
    double size = 0;
    // Always equal to type.
    QString group;

    static constexpr auto fields()
    {
        return std::tuple{
            field("id", &GraphNode::id),
            field("label", &GraphNode::label),
            field("type", &GraphNode::type),
            field("size", &GraphNode::size),
            field("group", &GraphNode::group),
        };
    }
};

// An undirected link between two different nodes of the same graph; at most one
// per pair, so source and target may be swapped without changing the meaning.
struct GraphEdge {
    QString source;
    QString target;
    // Distinct videos of the scope that mention both; at most either node's size.
    double weight = 0;
    // Titles of those videos; a video whose record is missing adds no title.
    QStringList sharedVideos;

    static constexpr auto fields()
    {
        return std::tuple{
            field("source", &GraphEdge::source),
            field("target", &GraphEdge::target),
            field("weight", &GraphEdge::weight),
            field("sharedVideos", &GraphEdge::sharedVideos),
        };
    }
};

// The entity graph as the graph page draws it and the exports write it. Empty
// when both lists are.
struct GraphData {
    std::vector<GraphNode> nodes;
    std::vector<GraphEdge> edges;

    bool isEmpty() const { return nodes.empty() && edges.empty(); }

    static constexpr auto fields()
    {
        return std::tuple{
            field("nodes", &GraphData::nodes),
            field("edges", &GraphData::edges),
        };
    }
};

// The graph as compact JSON text with standard escaping and sorted keys. Entity
// names come from AI replies, so text embedded in a page goes through
// escapeJsonForScriptElement first.
Result<QString, QString> graphJsonText(const GraphData &graph);
// Every key required with its kind; unknown keys are ignored.
Result<GraphData, QString> graphDataFromJsonText(const QString &text);

// Makes JSON text safe inside an HTML <script> element: "<", ">", "&" and the
// line and paragraph separators become \u escapes. Inside JSON strings, the only
// place these can stand, each escape means the same character, so the result is
// JSON for the same values.
QString escapeJsonForScriptElement(const QString &json);

} // namespace quillora
