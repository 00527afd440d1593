#include "export/safefilename.h"

namespace quillora {

bool isSafeFileName(const QString &name)
{
    return !name.isEmpty() && !name.startsWith(u'.') && !name.contains(u'/') && !name.contains(QChar(0));
}

} // namespace quillora
