/*
 * Turns import results, failures, sizes and counts into finished alert, dialog and button text.
 * The import summary first picks one of two alerts by whether any video was added, then lets the
 * remaining counts append a sentence each. Failure wording is left to QuilloraPack::description,
 * and counts that need a noun go through countedNoun.
 */
#include "export/pack/packmessages.h"

#include "export/checklisttext.h"

#include <QFileInfo>
#include <QLocale>

namespace quillora::PackMessages {

Alert importSummary(const QuilloraPack::ImportSummary &summary, const QString &packFileName)
{
    // With nothing added, the other counts are left out of the message, even when the pack named a
    // playlist. Only the last extension is dropped from the file name, so "Talk.v2.quillora" is
    // shown as "Talk.v2".
    if (summary.videosAdded == 0) {
        return Alert{Alert::Style::informational, QStringLiteral("Already in your library"),
                     QStringLiteral("Everything in “") + QFileInfo(packFileName).completeBaseName()
                         + QStringLiteral("” is already here."),
                     {}};
    }
    QString details = countedNoun(summary.notes, QStringLiteral("note"))
        + QStringLiteral(" came along with transcripts, briefs and captures.");
    if (summary.playlistName)
        details += QStringLiteral(" Find them in the “") + *summary.playlistName
            + QStringLiteral("” playlist in your Library.");
    // Each optional sentence begins with its own space, because the text before it ends in a full
    // stop. With 2 notes and 1 recording the details read "2 notes came along with transcripts,
    // briefs and captures. 1 recording included — ready to play."
    if (summary.videosAlreadyPresent > 0)
        details += u' ' + QString::number(summary.videosAlreadyPresent) + QStringLiteral(" were already in your library.");
    if (summary.recordingsIncluded > 0)
        details += u' ' + countedNoun(summary.recordingsIncluded, QStringLiteral("recording"))
            + QStringLiteral(" included — ready to play.");
    if (summary.localVideosNeedingRelink > 0)
        details += QStringLiteral(" Local video files aren't included in packs — the first time you open one, "
                                  "Quillora asks you to pick the file.");
    return Alert{Alert::Style::informational, QStringLiteral("Added ") + countedNoun(summary.videosAdded, QStringLiteral("video")),
                 details, {}};
}

Alert packError(const QuilloraPack::PackFailure &failure)
{
    return Alert{Alert::Style::warning, QStringLiteral("Quillora Pack"), QuilloraPack::description(failure), {}};
}

QString openPanelMessage()
{
    return QStringLiteral("Choose a Quillora Pack to add to your library.");
}

QString openPanelAcceptLabel()
{
    return QStringLiteral("Open");
}

QString savePanelMessage()
{
    return QStringLiteral("Save a Quillora Pack — open it in Quillora on another computer running Linux to add these "
                          "videos with their notes and transcripts.");
}

QString savePanelAcceptLabel()
{
    return QStringLiteral("Export");
}

QString packFileName(const QString &suggestedName)
{
    QString name = suggestedName;
    // A slash left in the name would be taken as a folder separator. "Unit 1/2: Intro" becomes
    // "Unit 1-2- Intro".
    name.replace(u'/', u'-');
    name.replace(u':', u'-');
    return name;
}

QString includeRecordingsTitle(std::int64_t bytes)
{
    return QStringLiteral("Include recordings (") + formattedByteCount(bytes)
        + QStringLiteral(") — so they play on the other computer");
}

QString formattedByteCount(std::int64_t bytes)
{
    // One decimal place, with the default locale's decimal separator: 1500000000 bytes give "1.5
    // GB" in English.
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QString sheetTitle()
{
    return QStringLiteral("Export as Quillora Pack");
}

QString sheetNote()
{
    return QStringLiteral("Notes, transcripts, briefs, chats and captures are included. Local video files aren't — "
                          "they're re-linked when the pack is opened.");
}

QString exportButtonTitle(int selectedCount)
{
    return QStringLiteral("Export ") + countedNoun(selectedCount, QStringLiteral("Video")) + QStringLiteral("…");
}

} // namespace quillora::PackMessages
