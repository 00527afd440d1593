#pragma once

#include <QString>

namespace quillora {

// Why an export or import stopped: the file it meant to write or read and the
// system's own reason (QFileDevice::errorString(), strerror). Every exporter and
// importer of this area returns it, and the alerts show its description.
struct ExportError {
    enum class Kind {
        CouldNotSave, // the file (or its temporary twin) could not be created, written or committed
        CouldNotOpen, // the file could not be read
    };

    Kind kind = Kind::CouldNotSave;
    QString filePath;
    QString reason;

    static ExportError couldNotSave(QString filePath, QString reason);
    static ExportError couldNotOpen(QString filePath, QString reason);

    // The sentence the alerts show, such as
    // “Talk.quillora” couldn’t be saved in “/home/ann/Desktop”: No space left on device.
    QString description() const;
};

} // namespace quillora
