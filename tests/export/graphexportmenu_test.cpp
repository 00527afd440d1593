/*
 * Tests the way from a menu entry through the save dialog to the file on disk, with a scripted
 * dialog in place of a real one. Each test sets the dialog's answer, calls exportGraph and then
 * looks at the recorded requests, the files under the temporary home and the collected alerts. The
 * expected text comes from the builder functions themselves, so these tests pin which builder an
 * entry uses and leave the details of each format alone.
 */
#include "export/graphexportmenu.h"

#include "export/markdownexporter.h"
#include "support/temphome.h"

#include "qstringprinter.h"

#include <QDir>

#include <gtest/gtest.h>

namespace quillora {
namespace {

// Answers with a fixed path, or cancels, and remembers what it was asked.
class FakeSaveDialog : public SaveDialog {
public:
    std::optional<QString> answer;
    std::vector<SaveDialogRequest> requests;

    std::optional<QString> askForSavePath(const SaveDialogRequest &request) override
    {
        // Recorded before the answer goes back, so a cancelled dialog still counts as one request.
        requests.push_back(request);
        return answer;
    }
};

GraphData smallGraph()
{
    return GraphData{{GraphNode{QStringLiteral("a"), QStringLiteral("Ada"), QStringLiteral("person"), 1,
                                QStringLiteral("person")},
                      GraphNode{QStringLiteral("b"), QStringLiteral("Babbage"), QStringLiteral("person"), 1,
                                QStringLiteral("person")}},
                     {{QStringLiteral("a"), QStringLiteral("b"), 1, {QStringLiteral("Engines")}}}};
}

class GraphExportMenuTest : public test::TempHomeTest {
protected:
    FakeSaveDialog dialog;
    std::vector<QString> alerts;
    // Captures this, so the alerts land in the list of the fixture that runs the current test.
    std::function<void(const QString &)> showAlert = [this](const QString &message) { alerts.push_back(message); };
};

TEST_F(GraphExportMenuTest, TheFourEntriesAskForTheirFileAndWriteTheBuildersText)
{
    struct Expected {
        const char *label;
        const char *fileName;
        const char *extension;
        QString (*build)(const std::vector<GraphNode> &, const std::vector<GraphEdge> &);
    };
    const Expected expected[] = {
        {"Mermaid diagram (.md)", "knowledge-graph-mermaid.md", "md", MarkdownExporter::makeMermaidGraph},
        {"Obsidian wikilinks (.md)", "knowledge-graph-obsidian.md", "md", MarkdownExporter::makeObsidianGraph},
        {"Logseq blocks (.md)", "knowledge-graph-logseq.md", "md", MarkdownExporter::makeLogseqGraph},
        {"GraphML (.graphml)", "knowledge-graph.graphml", "graphml", MarkdownExporter::makeGraphML},
    };
    const auto &formats = graphExportFormats();
    // Has to stop the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(formats.size(), std::size(expected));
    const GraphData graph = smallGraph();
    for (std::size_t i = 0; i < formats.size(); ++i) {
        SCOPED_TRACE(expected[i].label);
        EXPECT_EQ(formats[i].label, QString::fromUtf8(expected[i].label));
        const QString path = home.path() + QStringLiteral("/out/") + QString::fromUtf8(expected[i].fileName);
        // mkpath also succeeds when the folder is already there, as it is from the second entry
        // on.
        QDir().mkpath(home.path() + QStringLiteral("/out"));
        dialog.answer = path;

        exportGraph(formats[i], graph, dialog, showAlert);

        const SaveDialogRequest &request = dialog.requests.back();
        EXPECT_EQ(request.title, QStringLiteral("Export Knowledge Graph"));
        EXPECT_EQ(request.suggestedName, QString::fromUtf8(expected[i].fileName));
        EXPECT_EQ(request.nameFilters, QStringList{QStringLiteral("*.") + QString::fromUtf8(expected[i].extension)});
        EXPECT_EQ(request.defaultSuffix, QString::fromUtf8(expected[i].extension));
        EXPECT_TRUE(request.canCreateFolders);
        // The whole file is compared, so even an added final newline would fail.
        EXPECT_EQ(QString::fromUtf8(test::readFile(path)), expected[i].build(graph.nodes, graph.edges));
    }
    EXPECT_TRUE(alerts.empty());
}

TEST_F(GraphExportMenuTest, CancelWritesNothing)
{
    dialog.answer = std::nullopt;

    exportGraph(graphExportFormats().front(), smallGraph(), dialog, showAlert);

    EXPECT_EQ(dialog.requests.size(), 1u);
    EXPECT_TRUE(QDir(home.path()).entryList({QStringLiteral("*.md")}, QDir::Files).isEmpty());
    EXPECT_TRUE(alerts.empty());
}

TEST_F(GraphExportMenuTest, AFailedWriteShowsTheAlert)
{
    // A plain file stands where the path needs a folder, so nothing can be created beneath it,
    // whatever the user's permissions.
    test::writeFile(home.path() + QStringLiteral("/file"), "x");
    dialog.answer = home.path() + QStringLiteral("/file/knowledge-graph.graphml");

    exportGraph(graphExportFormats().back(), smallGraph(), dialog, showAlert);

    ASSERT_EQ(alerts.size(), 1u);
    // The message names the file and its folder separately. The text after the colon is not
    // compared, but a mismatch prints the whole alert.
    EXPECT_TRUE(alerts.front().startsWith(QStringLiteral("“knowledge-graph.graphml” couldn’t be saved in “%1/file”: ")
                                              .arg(home.path())))
        << alerts.front().toStdString();
}

} // namespace
} // namespace quillora
