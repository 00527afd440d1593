#pragma once

#include <QString>

namespace quillora {

// Numbers as the web player's scripts take them: the shortest decimal that reads
// back to the same value, with ".0" on whole numbers (12 is "12.0").
QString scriptNumber(double value);
QString scriptNumber(float value);

// The page's command scripts.
QString seekScript(double seconds);
QString playbackRateScript(float rate);

} // namespace quillora
