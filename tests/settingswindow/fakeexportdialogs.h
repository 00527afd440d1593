#pragma once

#include "export/exportfeedback.h"
#include "export/savedialog.h"

#include <QList>

#include <optional>
#include <vector>

namespace quillora::test {

// A save dialog that answers with the paths the test lines up, then cancels.
class ScriptedSaveDialog final : public SaveDialog {
public:
    std::optional<QString> askForSavePath(const SaveDialogRequest &request) override
    {
        requests.push_back(request);
        if (answers.isEmpty())
            return std::nullopt;
        return answers.takeFirst();
    }

    QList<QString> answers;
    std::vector<SaveDialogRequest> requests;
};

// Keeps every alert instead of showing it.
class RecordingFeedback final : public ExportFeedback {
public:
    int showAlert(const Alert &alert) override
    {
        alerts.push_back(alert);
        return 0;
    }
    void revealFile(const QString &path) override { revealed.push_back(path); }

    std::vector<Alert> alerts;
    std::vector<QString> revealed;
};

} // namespace quillora::test
