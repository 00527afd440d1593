#pragma once

#include "export/exportfeedback.h"
#include "export/filedialog.h"
#include "export/savedialog.h"

#include <optional>
#include <vector>

namespace quillora::test {

// A save dialog answered by the test.
class FakeSaveDialog final : public SaveDialog {
public:
    std::optional<QString> askForSavePath(const SaveDialogRequest &request) override
    {
        requests.push_back(request);
        return answer;
    }

    std::optional<QString> answer;
    std::vector<SaveDialogRequest> requests;
};

// Keeps the alerts and the revealed files.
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

// A folder dialog answered by the test, which keeps what it was asked to show.
struct FakeFolderDialog {
    std::optional<QString> answer;
    std::vector<FileDialogSetup> setups;

    std::optional<QString> operator()(const FileDialogSetup &setup)
    {
        setups.push_back(setup);
        return answer;
    }
};

} // namespace quillora::test
