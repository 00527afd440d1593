#pragma once

#include "export/exportfeedback.h"
#include "export/libraryimport/libraryimporter.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

// Every text of the library import: its alerts and the video picker. Pure, so
// each text is tested alone.
namespace quillora::LibraryImportMessages {

// The warning "Couldn't import library" with the failure's own sentence.
Alert importError(const LibraryImporter::ImportFailure &failure);
// "No videos to import": the other library has none.
Alert emptyLibrary();
// What the import brought; with new videos, "Restart Now" (first) and "Later".
Alert result(const LibraryImporter::ImportCounts &counts);

QString pickerTitle();
QString pickerHeading();
QString pickerExplanation();
// "Import 1 Video", "Import 2 Videos".
QString importButtonTitle(int selectedCount);
// "play.rectangle" for a video-service video, "film" for a local file.
QString rowSymbol(const LibraryImporter::SourceVideo &video);
// "Local file · 2 notes · transcript · Mar 4, 2025": the parts that apply.
QString rowDetails(const LibraryImporter::SourceVideo &video, const QLocale &locale = QLocale());
// The date alone in the locale's medium style ("Mar 4, 2025" in English), in the
// local time zone: QLocale's short style would give "3/4/25".
QString mediumDate(const QDateTime &moment, const QLocale &locale = QLocale());

} // namespace quillora::LibraryImportMessages
