/*
 * Asks for a path, writes the text there and speaks up only on failure; the caller supplies both
 * the dialog and the feedback.
 */
#include "app/savetextfile.h"

#include "export/textfile.h"

namespace quillora {

void saveTextFile(const QString &text, const QString &suggestedName, SaveDialog &dialog, ExportFeedback &feedback)
{
    SaveDialogRequest request;
    request.title = QStringLiteral("Save");
    request.suggestedName = suggestedName;
    request.nameFilters = {QStringLiteral("Plain text (*.txt *.md)")};
    const std::optional<QString> path = dialog.askForSavePath(request);
    // A missing path and an empty one both end here, without a write or an alert.
    if (!path || path->isEmpty())
        return;
    if (auto written = writeTextFile(*path, text); !written)
        feedback.showAlert(Alert{Alert::Style::warning, written.error().description(), {}, {}});
}

} // namespace quillora
