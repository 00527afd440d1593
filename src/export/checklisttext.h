#pragma once

#include "base/countednoun.h"

#include <QString>

namespace quillora {

// Texts the video checklists of the pack export sheet and the library import picker
// share.

// "Select all (3)".
inline QString selectAllTitle(int videoCount)
{
    return QStringLiteral("Select all (") + QString::number(videoCount) + u')';
}

} // namespace quillora
