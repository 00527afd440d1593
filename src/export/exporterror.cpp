#include "export/exporterror.h"

#include <QDir>
#include <QFileInfo>

namespace quillora {

QString description(const ExportError &error)
{
    const QFileInfo file(error.filePath);
    switch (error.action) {
    case ExportError::Action::Save:
        return QStringLiteral("“%1” couldn’t be saved in “%2”: %3")
            .arg(file.fileName(), file.absoluteDir().dirName(), error.reason);
    case ExportError::Action::Open:
        return QStringLiteral("“%1” couldn’t be opened: %2").arg(file.fileName(), error.reason);
    }
    return error.reason;
}

} // namespace quillora
