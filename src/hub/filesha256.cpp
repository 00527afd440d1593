/*
 * Computes a file's SHA-256 as 64 lowercase hex digits, feeding the hash from the open file.
 */
#include "hub/filesha256.h"

#include <QCryptographicHash>
#include <QFile>

namespace quillora {

Result<QString, QString> fileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{file.errorString()};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // False when the file was not read to its end, so a partial read gives no digest.
    if (!hash.addData(&file))
        return Failure{file.errorString()};
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace quillora
