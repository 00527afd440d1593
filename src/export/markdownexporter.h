#pragma once

#include "base/result.h"
#include "export/exporterror.h"
#include "graph/graphdata.h"
#include "store/brief.h"
#include "store/capturedframe.h"
#include "store/note.h"
#include "store/video.h"

#include <QString>

#include <optional>
#include <vector>

namespace quillora {

// The stateless text exports of a video's material: the Markdown notes file with
// its images, the research note, the Anki text and the graph texts. Every builder
// returns lines joined by line feeds; writing is the caller's, except for the
// notes file, which also copies its images.
namespace MarkdownExporter {

// One entry of the notes-and-captures timeline: a note's line or a capture's lines.
struct TimelineEntry {
    double timestamp = 0;
    QString content;

    bool operator==(const TimelineEntry &) const = default;
};

// The clock text of a position ("1:05", "1:02:05").
QString formatTimestamp(double seconds);

// The file-name stem of a title: brackets, quotes, other marks and control
// characters dropped, separators and white space made "-", at most 120
// characters and 248 bytes of UTF-8 (so "<stem>_images" fits a file name's 255),
// cut between characters; "export" when nothing is left.
QString slugify(const QString &title);

// The brief's claim, quote and entity lines, shared by the notes file and the research note.
QString claimLine(const BriefClaim &claim);
QString quoteLine(const BriefQuote &quote);

// Writes "<stem>.md" into `folder`, and copies the capture images into
// "<stem>_images" beside it. Only images inside the application's captures folder
// are read; any other counts as missing and keeps its link. Fails only when the
// Markdown file itself could not be written; image copies never replace a file
// and their failures are ignored. Returns the file's path.
Result<QString, ExportError> exportNotes(const Video &video, const std::vector<Note> &notes,
                                         const std::vector<CapturedFrame> &captures, const QString &folder,
                                         const std::optional<Brief> &brief);

// The research note for a Markdown knowledge base: YAML front matter (written
// unescaped, as the format is), the brief's sections and the notes in list order.
QString makeObsidianNote(const Video &video, const Brief &brief, const std::vector<Note> &notes);

// Anki's tab-separated import text: three header lines, an empty line, then
// question, answer and tag per card, each card on exactly one line.
QString makeAnkiFlashcards(const Video &video, const Brief &brief);
// The tag every card of a video gets: "quillora::" and the lower-cased title with
// spaces made "_" and everything but letters, marks, numbers, "_" and "-" removed.
QString ankiTag(const QString &title);

// The knowledge graph for other tools: GraphML, an Obsidian page of wiki links,
// Logseq blocks and a Mermaid flowchart. Nodes and edges come in list order, a
// node's edges in edge-list order; an edge whose other end is no node of the
// graph writes no link.
QString makeGraphML(const std::vector<GraphNode> &nodes, const std::vector<GraphEdge> &edges);
QString makeObsidianGraph(const std::vector<GraphNode> &nodes, const std::vector<GraphEdge> &edges);
QString makeLogseqGraph(const std::vector<GraphNode> &nodes, const std::vector<GraphEdge> &edges);
QString makeMermaidGraph(const std::vector<GraphNode> &nodes, const std::vector<GraphEdge> &edges);
// A GraphML weight: the shortest decimal that reads back as the same double,
// with ".0" when it has neither fraction nor exponent; "INF", "-INF" or "NaN"
// (the XML Schema forms) when it is not finite.
QString graphMLWeight(double weight);

} // namespace MarkdownExporter

} // namespace quillora
