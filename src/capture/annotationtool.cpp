/*
 * Looks up a tool's button name, symbol and description phrase in one constant table, which the
 * three public functions read through spec().
 */
#include "capture/annotationtool.h"

namespace quillora {
namespace {

struct ToolSpec {
    AnnotationTool tool;
    const char *name;
    const char *symbol;
    const char *phrase;
};

// Rows must stand in the enum's declaration order, because spec() takes the enum value as the
// index: highlight is 3 and reads the fourth row.
constexpr ToolSpec kTools[] = {
    {AnnotationTool::arrow, "Arrow", "arrow.up.right", "Arrow pointing to region"},
    {AnnotationTool::circle, "Circle", "circle", "Circle highlighting area"},
    {AnnotationTool::rectangle, "Rectangle", "rectangle", "Box around region"},
    {AnnotationTool::highlight, "Highlight", "highlighter", "Highlighted region"},
    {AnnotationTool::text, "Text", "textformat", "Label: "},
};

const ToolSpec &spec(AnnotationTool tool) { return kTools[std::size_t(tool)]; }

} // namespace

QString annotationToolName(AnnotationTool tool) { return QString::fromLatin1(spec(tool).name); }
QString annotationToolSymbol(AnnotationTool tool) { return QString::fromLatin1(spec(tool).symbol); }
QString annotationToolPhrase(AnnotationTool tool) { return QString::fromLatin1(spec(tool).phrase); }

} // namespace quillora
