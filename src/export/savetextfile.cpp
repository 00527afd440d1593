/*
 * Asks for a path, writes the text there and shows a warning if that fails. The result is empty
 * both after a save and after a cancel, so a caller cannot tell these two apart by it.
 */
#include "export/savetextfile.h"

#include "export/textfile.h"

namespace quillora {

std::optional<ExportError> saveTextFile(const QString &text, const QString &suggestedName, SaveDialog &dialog,
                                        ExportFeedback &feedback, const QString &nameFilter,
                                        const QString &defaultSuffix)
{
    SaveDialogRequest request;
    request.title = QStringLiteral("Save");
    request.suggestedName = suggestedName;
    request.nameFilters = {nameFilter};
    request.defaultSuffix = defaultSuffix;
    const std::optional<QString> path = dialog.askForSavePath(request);
    // An empty path counts as a cancel: nothing is written and no alert appears.
    if (!path || path->isEmpty())
        return std::nullopt;
    if (auto written = writeTextFile(*path, text); !written) {
        feedback.showAlert(Alert{Alert::Style::warning, written.error().description(), {}, {}});
        return written.error();
    }
    return std::nullopt;
}

} // namespace quillora
