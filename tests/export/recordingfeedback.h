#pragma once

#include "export/exportfeedback.h"

#include <vector>

namespace quillora::test {

// Export feedback that keeps every alert and every file it was asked to reveal,
// answering each alert with its first button.
class RecordingFeedback : public ExportFeedback {
public:
    std::vector<Alert> alerts;
    std::vector<QString> revealed;

    int showAlert(const Alert &alert) override
    {
        alerts.push_back(alert);
        return 0;
    }
    void revealFile(const QString &path) override { revealed.push_back(path); }
};

} // namespace quillora::test
