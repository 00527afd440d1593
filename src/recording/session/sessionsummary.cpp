/*
 * Turns the facts of a saved session into an alert: one line with length, kind and counts, then a
 * paragraph for each further thing there is to tell.
 */
#include "recording/session/sessionsummary.h"

#include "recording/recordingtexts.h"
#include "recording/session/sessiontime.h"

#include <QFileInfo>

namespace quillora {
namespace {

QString counted(int count, const QString &word)
{
    // Only 1 takes the bare word: 0 gives "0 notes", 1 gives "1 note".
    return QStringLiteral("%1 %2%3").arg(count).arg(word, count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

Alert sessionSummary(const SessionSummaryFacts &facts)
{
    // Sound is tested first, so a file without it is "notes only" whatever its suffix.
    const QString kind = !facts.hasAudio ? QStringLiteral("notes only (no audio)")
        : QFileInfo(facts.recording).suffix() == QStringLiteral("mov") ? QStringLiteral("video")
                                                                       : QStringLiteral("audio");
    const QString separator = QStringLiteral(" \u00B7 ");
    QString text = formatSessionTime(facts.elapsedSeconds) + u' ' + kind + separator
        + counted(facts.notes, QStringLiteral("note")) + separator
        + counted(facts.screenshots, QStringLiteral("screenshot")) + separator
        + counted(facts.keyMoments, QStringLiteral("key moment"));
    if (facts.pictureSeconds)
        text += QStringLiteral("\n\n")
            + RecordingTexts::pictureCovers(formatSessionTime(*facts.pictureSeconds),
                                            formatSessionTime(facts.elapsedSeconds));
    if (!facts.error.isEmpty())
        text += QStringLiteral("\n\n") + facts.error;
    if (facts.hasAudio)
        text += QStringLiteral("\n\n") + RecordingTexts::wantFileToo(kind);

    Alert alert{Alert::Style::informational, RecordingTexts::sessionSaved(), text, {QStringLiteral("Done")}};
    // Appended second and so button 1, the number finishSession compares the answer with before it
    // saves a copy.
    if (facts.hasAudio)
        alert.buttons.append(QStringLiteral("Save a Copy…"));
    return alert;
}

} // namespace quillora
