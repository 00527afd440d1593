#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quillora {

// What an export asks of the file-save dialog.
struct SaveDialogRequest {
    QString title;
    QString suggestedName;
    // Name filters such as "Markdown (*.md)"; the first one is selected.
    QStringList nameFilters;
    // Added to a typed name that has no extension, without the dot.
    QString defaultSuffix;
    bool canCreateFolders = true;
    // The folder the dialog opens in; empty for the dialog's default.
    QString startFolder;
};

// The modal save dialog the exports run; the application gives its real one,
// tests a fake. Returns the chosen path, or nothing when the user cancels.
class SaveDialog {
public:
    virtual ~SaveDialog() = default;
    virtual std::optional<QString> askForSavePath(const SaveDialogRequest &request) = 0;
};

} // namespace quillora
