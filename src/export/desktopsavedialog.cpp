/*
 * Carries a save request field by field into a file dialog setup, builds the dialog from it and
 * returns what running it gives.
 */
#include "export/desktopsavedialog.h"

#include "export/filedialog.h"

namespace quillora {

std::optional<QString> DesktopSaveDialog::askForSavePath(const SaveDialogRequest &request)
{
    FileDialogSetup setup;
    setup.title = request.title;
    setup.fileName = request.suggestedName;
    setup.nameFilters = request.nameFilters;
    setup.defaultSuffix = request.defaultSuffix;
    setup.startFolder = request.startFolder;
    // ReadOnly stops the dialog itself from creating folders or renaming entries; a file name can
    // still be chosen.
    if (!request.canCreateFolders)
        setup.options |= QFileDialog::ReadOnly;
    const std::unique_ptr<QFileDialog> dialog = makeFileDialog(setup);
    return runFileDialog(*dialog);
}

} // namespace quillora
