#include "export/exporterror.h"

#include <QDir>
#include <QFileInfo>

namespace quillora {

ExportError ExportError::couldNotSave(QString filePath, QString reason)
{
    return ExportError{Kind::CouldNotSave, std::move(filePath), std::move(reason)};
}

QString ExportError::description() const
{
    const QFileInfo file(filePath);
    switch (kind) {
    case Kind::CouldNotSave:
        break;
    }
    return QStringLiteral("“%1” couldn’t be saved in “%2”: %3")
        .arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath()), reason);
}

} // namespace quillora
