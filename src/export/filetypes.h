#pragma once

#include <QMimeType>
#include <QString>

namespace quillora {

// A file type an export offers: its shared-mime-info type where the database has
// one, and the suffix its files take ("txt"; empty for a type without one).
struct FileType {
    QMimeType mimeType;
    QString suffix;

    // "*.txt", or "*" for a type without a suffix.
    QString pattern() const;
};

// The types of the export formats, each made once per process. A type the
// shared-mime-info database lacks is the suffix alone.
namespace FileTypes {
const FileType &plainText();
const FileType &word();
const FileType &pdf();
const FileType &subtitles();
const FileType &markdown();
} // namespace FileTypes

} // namespace quillora
