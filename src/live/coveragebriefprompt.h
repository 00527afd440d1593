#pragma once

#include "store/coveragesession.h"

#include <QString>

namespace quillora {

// The instructions of every coverage brief request: sixteen fixed lines.
QString coverageBriefSystemText();

// The message of a coverage brief request: the coverage's name, then its timeline.
QString coverageBriefUserText(const CoverageSession &coverage, const QString &timeline);

} // namespace quillora
