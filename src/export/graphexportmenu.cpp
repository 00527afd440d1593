/*
 * Lists the graph export formats and carries out one export, from asking for the path to writing
 * the text. Each format brings its own builder function, so exportGraph needs no case for each of
 * them, and a new format is one more entry in the table.
 */
#include "export/graphexportmenu.h"

#include "export/markdownexporter.h"
#include "export/textfile.h"

namespace quillora {

const std::vector<GraphExportFormat> &graphExportFormats()
{
    // Three entries share the extension "md", so it cannot identify a format; their suggested
    // names differ.
    static const std::vector<GraphExportFormat> formats{
        {QStringLiteral("Mermaid diagram (.md)"), QStringLiteral("knowledge-graph-mermaid.md"), QStringLiteral("md"),
         MarkdownExporter::makeMermaidGraph},
        {QStringLiteral("Obsidian wikilinks (.md)"), QStringLiteral("knowledge-graph-obsidian.md"),
         QStringLiteral("md"), MarkdownExporter::makeObsidianGraph},
        {QStringLiteral("Logseq blocks (.md)"), QStringLiteral("knowledge-graph-logseq.md"), QStringLiteral("md"),
         MarkdownExporter::makeLogseqGraph},
        {QStringLiteral("GraphML (.graphml)"), QStringLiteral("knowledge-graph.graphml"), QStringLiteral("graphml"),
         MarkdownExporter::makeGraphML},
    };
    return formats;
}

void exportGraph(const GraphExportFormat &format, const GraphData &graph, SaveDialog &dialog,
                 const std::function<void(const QString &message)> &showAlert)
{
    // shared-mime-info may not know ".graphml", so the type is a filter on the extension.
    const SaveDialogRequest request{QStringLiteral("Export Knowledge Graph"), format.suggestedFileName,
                                    {QStringLiteral("*.") + format.extension}, format.extension, true, {}};
    // Asked before anything is built, so cancelling costs no work and shows no alert.
    const std::optional<QString> path = dialog.askForSavePath(request);
    if (!path)
        return;
    // Only a failed write is reported; success ends silently here.
    if (auto written = writeTextFile(*path, format.build(graph.nodes, graph.edges)); !written)
        showAlert(written.error().description());
}

} // namespace quillora
