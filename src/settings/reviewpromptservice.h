#pragma once

#include <QString>

namespace quillora::ReviewPromptService {

// Asks for a rating at two kinds of moment: once after the 25th note of the
// installation, and after a brief when more than 90 days passed since the last
// request. Linux has no store review prompt, so the request itself only records
// its time and writes its diagnostic line. All three run on the GUI thread.

// `now` is Unix seconds; callers leave it at the current time.
void requestReview(const QString &reason, double now);
void recordValueMoment(double now);
void recordNoteSaved(double now);

void recordValueMoment();
void recordNoteSaved();

} // namespace quillora::ReviewPromptService
