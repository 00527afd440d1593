#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace quillora {

struct ZipEntry {
    QString name; // the path inside the archive, with "/" separators
    QByteArray data;
};

// A ZIP archive of the entries, each deflated, in the given order. The entries
// carry a fixed date (1 January 1980), so the same content gives the same bytes.
QByteArray zipArchive(const std::vector<ZipEntry> &entries);

} // namespace quillora
