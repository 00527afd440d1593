#pragma once

#include "store/capturedframe.h"
#include "ui/recordlistmodel.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace quillora {

// What the capture strip shows of the open video's captures: one row per capture in
// the order given, with its time label, its image as a local-file URL and whether
// it belongs to the playback position. The strip binds the player model's capture
// list and current time to it. GUI thread only.
class CaptureStripModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // The player model's capturedFrames.
    Q_PROPERTY(QAbstractListModel *frames READ frames WRITE setFrames NOTIFY framesChanged)
    Q_PROPERTY(double currentTime READ currentTime WRITE setCurrentTime NOTIFY currentTimeChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // "Captures (<n>)".
    Q_PROPERTY(QString headerText READ headerText NOTIFY countChanged)

public:
    enum Role {
        CaptureIdRole = Qt::UserRole + 1, // the capture's id
        TimestampSecondsRole,             // where it was taken
        TimeLabelRole,                    // "4:05", "1:02:05"
        SeekTextRole,                     // "Seek to " + the time label
        ImageUrlRole,                     // a file URL of its absolute image path
        IsCurrentRole,                    // it is the capture of the playback position
        IsAnnotatedRole,                  // it has an annotation
    };
    Q_ENUM(Role)

    explicit CaptureStripModel(QObject *parent = nullptr);

    QAbstractListModel *frames() const { return m_frames.data(); }
    void setFrames(QAbstractListModel *frames);
    double currentTime() const { return m_currentTime; }
    void setCurrentTime(double seconds);
    int count() const { return int(m_captures.size()); }
    QString headerText() const;

    // The ids as they are now, so deleting one after another is not upset by the
    // list reloading after each deletion.
    Q_INVOKABLE QStringList captureIds() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Whether each capture belongs to `seconds`: it is at or before it, and the first
    // later capture in the list is after it. Several captures at one time all belong.
    static std::vector<bool> currentMarks(const std::vector<CapturedFrame> &captures, double seconds);

Q_SIGNALS:
    void framesChanged();
    void currentTimeChanged();
    void countChanged();

private:
    void reload();
    void updateCurrentMarks();

    QPointer<QAbstractListModel> m_frames;
    double m_currentTime = 0;
    std::vector<CapturedFrame> m_captures;
    std::vector<bool> m_current;
};

} // namespace quillora
