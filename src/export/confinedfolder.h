#pragma once

#include "base/result.h"
#include "export/exporterror.h"

#include <QByteArray>
#include <QString>

namespace quillora {

// A folder an export writes into by name, one component at a time, through a
// descriptor of the folder itself: no link found in it is ever followed, so a folder
// received from someone else cannot send a write anywhere outside it. A link that
// stands where a file or folder of the export goes is replaced, never written through.
class ConfinedFolder {
public:
    // The folder at `path`, which must be a real folder, not a link to one.
    static Result<ConfinedFolder, ExportError> open(const QString &path);
    ~ConfinedFolder();
    ConfinedFolder(ConfinedFolder &&other) noexcept;
    ConfinedFolder &operator=(ConfinedFolder &&other) noexcept;
    ConfinedFolder(const ConfinedFolder &) = delete;
    ConfinedFolder &operator=(const ConfinedFolder &) = delete;

    QString path() const { return m_path; }
    QString filePath(const QString &name) const { return m_path + u'/' + name; }

    // The folder `name` directly inside this one, made when missing.
    Result<ConfinedFolder, ExportError> folder(const QString &name) const;
    // Writes `bytes` as the file `name`: into a new temporary file beside it, renamed
    // over `name` once every byte is down, so what stood there is replaced whole and an
    // earlier file stays as it was when the write fails.
    Result<void, ExportError> replaceFile(const QString &name, const QByteArray &bytes) const;
    // Copies the regular file `source` as the new file `name`; false, with nothing
    // written, when a file is already there.
    Result<bool, ExportError> addCopy(const QString &name, const QString &source) const;

private:
    ConfinedFolder(int descriptor, QString path) : m_descriptor(descriptor), m_path(std::move(path)) {}
    // Takes away a link standing at `name`; anything else there stays.
    void removeLink(const QByteArray &name) const;
    ExportError failure(const QString &name, int error) const;

    int m_descriptor = -1;
    QString m_path;
};

} // namespace quillora
