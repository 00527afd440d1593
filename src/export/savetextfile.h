#pragma once

#include "export/exporterror.h"
#include "export/exportfeedback.h"
#include "export/savedialog.h"

#include <QString>

#include <optional>

namespace quillora {

// A plain-text save: asks where with `dialog` (`nameFilter` its one filter,
// `suggestedName` in the name field, `defaultSuffix` added to a name without one),
// then writes `text` there as UTF-8, atomically. Cancel writes nothing; a failed
// write leaves the destination as it was and says so with an alert, as the
// transcript and chat exports do. Modal. The write's error when it failed.
std::optional<ExportError> saveTextFile(const QString &text, const QString &suggestedName, SaveDialog &dialog,
                                        ExportFeedback &feedback,
                                        const QString &nameFilter = QStringLiteral("Plain text (*.txt *.md)"),
                                        const QString &defaultSuffix = QString());

} // namespace quillora
