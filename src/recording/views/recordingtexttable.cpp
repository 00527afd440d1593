#include "recording/views/recordingtexttable.h"

#include "recording/recordingtexts.h"

namespace quillora {

QString RecordingTextTable::recordingLawsNotice() { return RecordingTexts::recordingLawsNotice(); }
QString RecordingTextTable::recordingsStayHere() { return RecordingTexts::recordingsStayHere(); }
QString RecordingTextTable::micSilentPickAnother() { return RecordingTexts::micSilentPickAnother(); }
QString RecordingTextTable::recordingsStayOnThisComputer() { return RecordingTexts::recordingsStayOnThisComputer(); }
QString RecordingTextTable::joinTheUsualWay() { return RecordingTexts::joinTheUsualWay(); }
QString RecordingTextTable::micSilentChooseAnother() { return RecordingTexts::micSilentChooseAnother(); }

} // namespace quillora
