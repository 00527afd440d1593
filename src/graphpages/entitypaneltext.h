#pragma once

#include "ui/systemcolors.h"

#include <QString>

namespace quillora {

// The texts and colours of the entity panel that follow from stored values. Types
// are matched exactly, letter case included.
namespace entitypanel {

// The type as the header's badge shows it: each word's first letter upper case,
// the rest lower case ("open source" gives "Open Source"); words are separated by
// white space.
QString badgeText(const QString &type);
// The header badge's colour for an entity type.
SystemColors::Name badgeColor(const QString &type);
// The dot of a connected entity's chip.
SystemColors::Name chipDotColor(const QString &type);
// The dot of a related claim, by the claim's type.
SystemColors::Name claimDotColor(const QString &type);
// "video" for exactly one, else "videos".
QString videoCountLabel(int count);
// The symbol of a timeline card's video: "play.rectangle.fill" for a video-service
// video, else "film".
QString videoSymbol(const QString &filePath);

} // namespace entitypanel
} // namespace quillora
