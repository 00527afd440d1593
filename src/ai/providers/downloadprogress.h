#pragma once

#include <QString>

namespace quillora {

// A download's fraction as progress bars and percentages show it: a value that is
// not finite counts as 0, one outside 0…1 as the nearer end.
double boundedDownloadFraction(double fraction);
// The bounded fraction × 100, cut toward zero, as "<n>%": 0.999 reads "99%".
QString downloadPercentText(double fraction);

} // namespace quillora
