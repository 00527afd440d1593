#pragma once

#include "live/livetab.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// The tile's line on how far its stream's transcript has got: shown while the
// transcript trails the stream by more than two windows or windows are being
// dropped ("Transcript 23 s behind · 4 windows skipped in the last minute"), and
// for a few seconds after a quote was asked of seconds not transcribed yet.
// GUI thread only.
class LiveTranscriptLag : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillora::LiveTab *tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    // Two windows: a transcript that keeps up trails by one window and a pass at most.
    static constexpr int kShownFromSeconds = 10;

    explicit LiveTranscriptLag(QObject *parent = nullptr) : QObject(parent) {}

    LiveTab *tab() const { return m_tab; }
    void setTab(LiveTab *tab);
    bool shown() const;
    QString text() const;

Q_SIGNALS:
    void tabChanged();
    void changed();

private:
    QPointer<LiveTab> m_tab;
    QMetaObject::Connection m_connection;
};

} // namespace quillora
