/*
 * Decides from a counter, a flag and a date in QSettings when to ask for a rating. Both paths end
 * in requestReview, whose stored time restarts the 90-day wait, so the prompt after a note also
 * holds back the next value moment.
 */
#include "settings/reviewpromptservice.h"

#include <QDateTime>
#include <QSettings>

#include <cstdio>

namespace quillora::ReviewPromptService {
namespace {

constexpr auto lastDateKey = "reviewPrompt.lastDate";
constexpr auto lifetimeNoteCountKey = "reviewPrompt.lifetimeNoteCount";
constexpr auto firstShownKey = "reviewPrompt.firstShown";
constexpr int notesBeforeFirstPrompt = 25;
constexpr double secondsBetweenValuePrompts = 7'776'000; // 90 days

double currentTime() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

} // namespace

void requestReview(const QString &reason, double now)
{
    QSettings().setValue(lastDateKey, now);
    std::printf("[ReviewPromptService] requested review (%s)\n", qPrintable(reason));
    std::fflush(stdout);
}

void recordValueMoment(double now)
{
    // Without a stored date the last request counts as 1970, so at a present-day time the first
    // value moment asks.
    const double lastDate = QSettings().value(lastDateKey, 0.0).toDouble();
    if (now - lastDate > secondsBetweenValuePrompts)
        requestReview(QStringLiteral("value-moment"), now);
}

void recordNoteSaved(double now)
{
    QSettings settings;
    const qlonglong count = settings.value(lifetimeNoteCountKey, 0).toLongLong() + 1;
    settings.setValue(lifetimeNoteCountKey, count);
    // The flag, not the number, stops a repeat: note 25 asks, and a count already at 30 without
    // the flag would still ask at 31.
    if (count < notesBeforeFirstPrompt || settings.value(firstShownKey, false).toBool())
        return;
    requestReview(QStringLiteral("first-prompt-after-%1-lifetime-notes").arg(count), now);
    settings.setValue(firstShownKey, true);
}

void recordValueMoment() { recordValueMoment(currentTime()); }
void recordNoteSaved() { recordNoteSaved(currentTime()); }

} // namespace quillora::ReviewPromptService
