#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>

namespace quillora {

// The marks frame annotation can draw over a capture.
namespace AnnotationTools {
Q_NAMESPACE
QML_NAMED_ELEMENT(AnnotationTool)

// Declaration order is the toolbar order.
enum class AnnotationTool {
    arrow,
    circle,
    rectangle,
    highlight,
    text,
};
Q_ENUM_NS(AnnotationTool)
} // namespace AnnotationTools

using AnnotationTools::AnnotationTool;

inline constexpr std::array<AnnotationTool, 5> allAnnotationTools{
    AnnotationTool::arrow, AnnotationTool::circle, AnnotationTool::rectangle, AnnotationTool::highlight,
    AnnotationTool::text,
};

// "Arrow", "Circle", …: the name under the tool's button.
QString annotationToolName(AnnotationTool tool);
// The tool's symbol in the symbol table ("arrow.up.right", …).
QString annotationToolSymbol(AnnotationTool tool);
// How the description names a mark of this tool; a label adds its own text after "Label: ".
QString annotationToolPhrase(AnnotationTool tool);

} // namespace quillora
