/*
 * Keeps the path and the reason apart until the error is shown, when the kind picks the sentence
 * they go into.
 */
#include "export/exporterror.h"

#include <QDir>
#include <QFileInfo>

namespace quillora {

ExportError ExportError::couldNotSave(QString filePath, QString reason)
{
    return ExportError{Kind::CouldNotSave, std::move(filePath), std::move(reason)};
}

ExportError ExportError::couldNotOpen(QString filePath, QString reason)
{
    return ExportError{Kind::CouldNotOpen, std::move(filePath), std::move(reason)};
}

QString ExportError::description() const
{
    const QFileInfo file(filePath);
    switch (kind) {
    case Kind::CouldNotSave:
        // The three texts go in with one arg() call, so a "%2" inside a file name is not taken for
        // a placeholder.
        return QStringLiteral("“%1” couldn’t be saved in “%2”: %3")
            .arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath()), reason);
    case Kind::CouldNotOpen:
        return QStringLiteral("“%1” couldn’t be opened: %2").arg(file.fileName(), reason);
    }
    return reason;
}

} // namespace quillora
