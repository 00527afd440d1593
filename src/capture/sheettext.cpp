#include "capture/sheettext.h"

#include <algorithm>

namespace quillora {

bool isBlankOfSpacesAndTabs(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

} // namespace quillora
