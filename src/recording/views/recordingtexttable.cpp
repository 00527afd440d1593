/*
 * Forwards each text to the function of the same name in RecordingTexts and holds no wording
 * itself, so C++ and QML show the same sentences. In this code `RecordingTexts` is the C++ table,
 * while in QML that name means this class.
 */
#include "recording/views/recordingtexttable.h"

#include "recording/recordingtexts.h"

namespace quillora {

QString RecordingTextTable::recordingLawsNotice() { return RecordingTexts::recordingLawsNotice(); }
QString RecordingTextTable::recordingsStayHere() { return RecordingTexts::recordingsStayHere(); }
QString RecordingTextTable::micSilentPickAnother() { return RecordingTexts::micSilentPickAnother(); }
QString RecordingTextTable::recordingsStayOnThisComputer() { return RecordingTexts::recordingsStayOnThisComputer(); }
QString RecordingTextTable::joinTheUsualWay() { return RecordingTexts::joinTheUsualWay(); }
QString RecordingTextTable::micSilentChooseAnother() { return RecordingTexts::micSilentChooseAnother(); }

QString RecordingTextTable::linkNotOpened() { return RecordingTexts::linkNotOpened(); }
QString RecordingTextTable::linkCopied() { return RecordingTexts::linkCopied(); }
// The sentence depends on the path, so QML calls this as a method; the others are constant
// properties.
QString RecordingTextTable::recordingSavedAs(const QString &path) { return RecordingTexts::recordingSavedAs(path); }

} // namespace quillora
