#pragma once

#include "export/savedialog.h"

namespace quillora {

// The save dialog of the text exports (research note, flashcards, graph texts),
// built by the area's file-dialog helper.
class DesktopSaveDialog : public SaveDialog {
public:
    std::optional<QString> askForSavePath(const SaveDialogRequest &request) override;
};

} // namespace quillora
