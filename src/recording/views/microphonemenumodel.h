#pragma once

#include "recording/recorder/sessionrecorder.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// The rows of a microphone menu over a recorder: "System default" first, then the
// recorder's inputs in their order by name. `currentIndex` is the row of the
// recorder's `selectedInputUID`; choosing a row writes it. GUI thread.
class MicrophoneMenuModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillora::SessionRecorder *recorder READ recorder WRITE setRecorder NOTIFY recorderChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)

public:
    enum Role {
        NameRole = Qt::UserRole + 1, // what the row shows
        UidRole,                     // what it selects; empty for the system default
    };

    explicit MicrophoneMenuModel(QObject *parent = nullptr);

    SessionRecorder *recorder() const { return m_recorder; }
    void setRecorder(SessionRecorder *recorder);
    int currentIndex() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Selects the row's microphone; a row outside the list changes nothing.
    Q_INVOKABLE void choose(int row);

signals:
    void recorderChanged();
    void currentIndexChanged();

private:
    void reset();

    QPointer<SessionRecorder> m_recorder;
    QList<AudioInputDevice> m_inputs;
};

} // namespace quillora
