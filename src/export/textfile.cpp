/*
 * Wraps QSaveFile so that a failure at any step, from opening to the final commit, comes back as
 * an ExportError with the path and the reason.
 */
#include "export/textfile.h"

#include <QSaveFile>

namespace quillora {

Result<void, ExportError> writeFileAtomically(const QString &path, const QByteArray &bytes,
                                              std::optional<QFileDevice::Permissions> permissions)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Failure{ExportError::couldNotSave(path, file.errorString())};
    if (file.write(bytes) != bytes.size() || (permissions && !file.setPermissions(*permissions))) {
        // The reason is read first because cancelWriting sets an error text of its own.
        const QString reason = file.errorString();
        file.cancelWriting();
        return Failure{ExportError::couldNotSave(path, reason)};
    }
    // Buffered bytes may reach the disk only now, so a write that succeeded above can still fail
    // here.
    if (!file.commit())
        return Failure{ExportError::couldNotSave(path, file.errorString())};
    return {};
}

Result<void, ExportError> writeTextFile(const QString &path, const QString &text)
{
    return writeFileAtomically(path, text.toUtf8());
}

} // namespace quillora
