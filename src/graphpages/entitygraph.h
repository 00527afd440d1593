#pragma once

#include "graph/graphdata.h"

#include <QMetaType>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// A `GraphData` as QML hands it on, from the page model that built it to the web
// view that draws it; views read only its counts.
class EntityGraph {
    Q_GADGET
    QML_VALUE_TYPE(entityGraph)
    Q_PROPERTY(int nodeCount READ nodeCount CONSTANT)
    Q_PROPERTY(int edgeCount READ edgeCount CONSTANT)

public:
    EntityGraph() = default;
    explicit EntityGraph(GraphData data) : m_data(std::move(data)) {}

    const GraphData &data() const { return m_data; }
    int nodeCount() const { return int(m_data.nodes.size()); }
    int edgeCount() const { return int(m_data.edges.size()); }

private:
    GraphData m_data;
};

} // namespace quillora
