#pragma once

#include "ai/brief/extractionpipeline.h"

#include <QObject>
#include <QtQml/qqml.h>

namespace quillora {

// Lets the page's QML name the window's brief pipeline as a type; the ai area
// itself has no QML module.
struct ExtractionPipelineForeign {
    Q_GADGET
    QML_FOREIGN(quillora::ExtractionPipeline)
    QML_NAMED_ELEMENT(ExtractionPipeline)
    QML_UNCREATABLE("Each window makes its own brief pipeline.")
};

} // namespace quillora
