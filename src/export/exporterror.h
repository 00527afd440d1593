#pragma once

#include <QString>

namespace quillora {

// A file that an export or import could not write or read: the file concerned and
// the system's reason (`QFileDevice::errorString()`, `strerror`).
struct ExportError {
    enum class Action {
        Save, // writing the file failed
        Open, // reading the file failed
    };

    QString filePath;
    QString reason;
    Action action = Action::Save;

    static ExportError save(QString filePath, QString reason)
    {
        return {std::move(filePath), std::move(reason), Action::Save};
    }
    static ExportError open(QString filePath, QString reason)
    {
        return {std::move(filePath), std::move(reason), Action::Open};
    }
};

// The sentence an alert shows, such as “Talk.quillora” couldn’t be saved in “Desktop”: No space left on device.
QString description(const ExportError &error);

} // namespace quillora
