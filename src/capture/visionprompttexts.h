#pragma once

#include <QString>

namespace quillora {

// The fixed words sent when a model is asked to read a frame.

// The vision system text before its subject context; ends without a line feed.
QString visionBaseText();
// The annotation system text up to the primary subject's name; ends "Primary subject: ".
QString annotationOpeningText();
// The annotation system text after the subject lines; starts with two line feeds.
QString annotationClosingText();

} // namespace quillora
