#pragma once

#include "export/savedialog.h"
#include "graph/graphdata.h"

#include <QString>

#include <functional>
#include <vector>

namespace quillora {

// One entry of the knowledge-graph page's export menu.
struct GraphExportFormat {
    QString label;
    QString suggestedFileName;
    // Without the dot: "md" or "graphml".
    QString extension;
    std::function<QString(const std::vector<GraphNode> &, const std::vector<GraphEdge> &)> build;
};

// The menu's four entries, in menu order.
const std::vector<GraphExportFormat> &graphExportFormats();

// The menu action: asks for a file with the format's name and extension, writes
// the builder's text there atomically as UTF-8, and shows `showAlert` with the
// error's description when the write fails. Cancel writes nothing.
void exportGraph(const GraphExportFormat &format, const GraphData &graph, SaveDialog &dialog,
                 const std::function<void(const QString &message)> &showAlert);

} // namespace quillora
