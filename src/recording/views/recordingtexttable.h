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
    Q_PROPERTY(QString linkNotOpened READ linkNotOpened CONSTANT)
    Q_PROPERTY(QString linkCopied READ linkCopied CONSTANT)

public:
    using QObject::QObject;

    static QString recordingLawsNotice();
    static QString recordingsStayHere();
    static QString micSilentPickAnother();
    static QString recordingsStayOnThisComputer();
    static QString joinTheUsualWay();
    static QString micSilentChooseAnother();
    static QString linkNotOpened();
    static QString linkCopied();
    // The compact recorder's line once a stop saved `path`.
    Q_INVOKABLE static QString recordingSavedAs(const QString &path);
};

} // namespace quillora
