/*
 * Words the alerts and picker labels of the library import from the plain values that
 * LibraryImporter hands over. The functions keep no state: an ImportFailure, ImportCounts or
 * SourceVideo goes in, and finished text or an Alert comes out. LibraryImportPickerModel takes its
 * titles and row texts from here, while the alerts cover a failed, an empty and a completed
 * import. Counts go through countedNoun, so number and noun agree in the same way everywhere.
 */
#include "export/libraryimport/libraryimportmessages.h"

#include "base/datestyle.h"
#include "export/checklisttext.h"

namespace quillora::LibraryImportMessages {

Alert importError(const LibraryImporter::ImportFailure &failure)
{
    return Alert{Alert::Style::warning, QStringLiteral("Couldn't import library"),
                 LibraryImporter::description(failure), {}};
}

Alert emptyLibrary()
{
    return Alert{Alert::Style::informational, QStringLiteral("No videos to import"),
                 QStringLiteral("That library is empty."), {}};
}

// The count of new videos alone picks the wording, since videos already stored are not counted.
// With videos = 2 and notes = 5 the alert reads "Imported 2 videos" and "5 notes came along"; with
// videos = 0 it says "Already imported" and sets no buttons, as nothing new calls for a restart.
Alert result(const LibraryImporter::ImportCounts &counts)
{
    Alert alert;
    if (counts.videos > 0) {
        alert.text = QStringLiteral("Imported ") + countedNoun(counts.videos, QStringLiteral("video"));
        alert.informativeText = countedNoun(counts.notes, QStringLiteral("note"))
            + QStringLiteral(" came along with transcripts, briefs and captures. Restart Quillora to see them in your "
                             "library.");
        alert.buttons = {QStringLiteral("Restart Now"), QStringLiteral("Later")};
    } else {
        alert.text = QStringLiteral("Already imported");
        alert.informativeText = QStringLiteral("Those videos are already in your library.");
    }
    // Appended to whichever text was set above, so this must run after the branch; the leading
    // space separates the two sentences.
    if (counts.localVideos > 0)
        alert.informativeText += QStringLiteral(" The first time you open a local video file, Quillora asks you to "
                                                "pick it again — a one-time step for the new app.");
    return alert;
}

QString pickerTitle()
{
    return QStringLiteral("Import from Another Quillora");
}

QString pickerHeading()
{
    return QStringLiteral("Choose videos to bring over");
}

QString pickerExplanation()
{
    return QStringLiteral("Notes, transcripts, briefs, chats and captures come along with each video. Nothing "
                          "already in your library is changed.");
}

QString importButtonTitle(int selectedCount)
{
    return QStringLiteral("Import ") + countedNoun(selectedCount, QStringLiteral("Video"));
}

QString rowSymbol(const LibraryImporter::SourceVideo &video)
{
    return video.isYouTube ? QStringLiteral("play.rectangle") : QStringLiteral("film");
}

// The kind and the note count always appear, even for zero notes; the other two parts are left out
// when they do not apply. A local file with two notes, a transcript and no openedAt gives "Local
// file · 2 notes · transcript", with no dangling separator because join only writes between parts.
QString rowDetails(const LibraryImporter::SourceVideo &video, const QLocale &locale)
{
    QStringList parts{video.isYouTube ? QStringLiteral("YouTube") : QStringLiteral("Local file"),
                      countedNoun(video.noteCount, QStringLiteral("note"))};
    if (video.hasTranscript)
        parts << QStringLiteral("transcript");
    if (video.openedAt)
        parts << mediumDate(*video.openedAt, locale);
    return parts.join(QStringLiteral(" · "));
}

QString mediumDate(const QDateTime &moment, const QLocale &locale)
{
    // Seconds since the epoch name the same instant whatever time zone the QDateTime carries, so
    // the stored form does not affect the day shown.
    return DateStyle::date(moment.toSecsSinceEpoch(), DateStyle::Length::Medium, locale);
}

} // namespace quillora::LibraryImportMessages
