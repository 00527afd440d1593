#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// The recording area's sentences for its views, from the one table in
// recordingtexts.h, as the singleton `RecordingTexts`.
class RecordingTextTable : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(RecordingTexts)
    QML_SINGLETON
    Q_PROPERTY(QString recordingLawsNotice READ recordingLawsNotice CONSTANT)
    Q_PROPERTY(QString recordingsStayHere READ recordingsStayHere CONSTANT)
    Q_PROPERTY(QString micSilentPickAnother READ micSilentPickAnother CONSTANT)
    Q_PROPERTY(QString recordingsStayOnThisComputer READ recordingsStayOnThisComputer CONSTANT)
    Q_PROPERTY(QString joinTheUsualWay READ joinTheUsualWay CONSTANT)
    Q_PROPERTY(QString micSilentChooseAnother READ micSilentChooseAnother CONSTANT)

public:
    using QObject::QObject;

    static QString recordingLawsNotice();
    static QString recordingsStayHere();
    static QString micSilentPickAnother();
    static QString recordingsStayOnThisComputer();
    static QString joinTheUsualWay();
    static QString micSilentChooseAnother();
};

} // namespace quillora
