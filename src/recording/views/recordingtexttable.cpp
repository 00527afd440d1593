#include "recording/views/recordingtexttable.h"

#include "recording/recordingtexts.h"

namespace quillora {

QString RecordingTextTable::recordingLawsNotice() { return RecordingTexts::recordingLawsNotice(); }
QString RecordingTextTable::recordingsStayHere() { return RecordingTexts::recordingsStayHere(); }
QString RecordingTextTable::micSilentPickAnother() { return RecordingTexts::micSilentPickAnother(); }

} // namespace quillora
