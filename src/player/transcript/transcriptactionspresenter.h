#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillora {

class PlayerViewModel;

// The Transcript tab's part of the side panel's actions row: which controls it holds
// for the player model's state, and their actions. Made by the row on the GUI thread.
class TranscriptActionsPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillora::PlayerViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(quillora::TranscriptActionsPresenter::Content content READ content NOTIFY contentChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY contentChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY contentChanged)
    Q_PROPERTY(bool canCancel READ canCancel NOTIFY contentChanged)

public:
    // The first case that holds.
    enum class Content {
        Busy,       // transcription work runs: a spinner and the one-line status
        Transcribe, // a video is open without segments: "Transcribe" and the status
        Nothing,    // neither a video nor segments: no row at all
        Segments,   // the segment count and the "Transcript actions" menu
    };
    Q_ENUM(Content)

    using QObject::QObject;

    PlayerViewModel *viewModel() const { return m_viewModel.data(); }
    void setViewModel(PlayerViewModel *viewModel);
    Content content() const;
    QString statusText() const;
    // "<n> segments", with no singular form.
    QString countText() const;
    // Busy with an on-device transcription, which "Cancel" stops.
    bool canCancel() const;

    Q_INVOKABLE void transcribe();
    // "Clear & re-transcribe": only clears; the row then offers "Transcribe" again.
    Q_INVOKABLE void clearTranscript();
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void viewModelChanged();
    void contentChanged();

private:
    QPointer<PlayerViewModel> m_viewModel;
};

} // namespace quillora
