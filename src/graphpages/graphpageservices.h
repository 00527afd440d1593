#pragma once

#include "export/graphexportmenu.h"
#include "graph/graphdata.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

namespace quillora {

// What the graph page reaches outside itself, behind one seam so tests pass their
// own. GUI thread.
struct GraphPageServices {
    // The export menu's action for one format and graph: the save dialog, the
    // atomic write, and an alert when the write fails.
    std::function<void(const GraphExportFormat &format, const GraphData &graph)> exportGraph;
    // Replaces the clipboard's contents with plain text.
    std::function<void(const QString &text)> copyText;
    // Calls `call` once after `delay`, unless `context` is gone by then.
    std::function<void(QObject *context, std::chrono::milliseconds delay, std::function<void()> call)> callLater;

    // The desktop's: the file dialog with a warning alert, the system clipboard, a Qt timer.
    static GraphPageServices desktop();
};

} // namespace quillora
