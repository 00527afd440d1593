#pragma once

#include <QString>

namespace quillora {

// Why an export wrote nothing: the file it meant to write and the system's own
// reason (QFileDevice::errorString(), strerror). Every exporter of this area
// returns it, and the alerts show its description.
struct ExportError {
    enum class Kind {
        CouldNotSave, // the file (or its temporary twin) could not be created, written or committed
    };

    Kind kind = Kind::CouldNotSave;
    QString filePath;
    QString reason;

    static ExportError couldNotSave(QString filePath, QString reason);

    // The sentence the alerts show: “<file name>” couldn’t be saved in “<folder>”: <reason>.
    QString description() const;
};

} // namespace quillora
