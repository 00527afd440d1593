/*
 * Reduces the player model's state to one content case and a few texts for a row of controls.
 * Nothing is cached: the getters read the model when asked, and contentChanged tells bindings to
 * read them again. The actions go straight to the model and do nothing without one.
 */
#include "player/transcript/transcriptactionspresenter.h"

#include "base/countednoun.h"
#include "player/playerviewmodel.h"

namespace quillora {

void TranscriptActionsPresenter::setViewModel(PlayerViewModel *viewModel)
{
    if (m_viewModel == viewModel)
        return;
    if (m_viewModel)
        m_viewModel->disconnect(this);
    m_viewModel = viewModel;
    if (viewModel) {
        // These signals stand for the state the getters read; a getter that reads more of the
        // model needs its signal added here.
        for (auto changed : {&PlayerViewModel::isTranscriptionBusyChanged, &PlayerViewModel::currentVideoChanged,
                             &PlayerViewModel::transcriptChanged, &PlayerViewModel::transcriptionStatusChanged,
                             &PlayerViewModel::isTranscriptionCancellableChanged})
            connect(viewModel, changed, this, &TranscriptActionsPresenter::contentChanged);
    }
    Q_EMIT viewModelChanged();
    Q_EMIT contentChanged();
}

TranscriptActionsPresenter::Content TranscriptActionsPresenter::content() const
{
    if (!m_viewModel)
        return Content::Nothing;
    // Busy wins even when segments are already there.
    if (m_viewModel->isTranscriptionBusy())
        return Content::Busy;
    if (m_viewModel->transcript().empty())
        return m_viewModel->currentVideo() ? Content::Transcribe : Content::Nothing;
    return Content::Segments;
}

QString TranscriptActionsPresenter::statusText() const
{
    return m_viewModel ? m_viewModel->transcriptionStatus() : QString();
}

QString TranscriptActionsPresenter::countText() const
{
    const size_t count = m_viewModel ? m_viewModel->transcript().size() : 0;
    return countedNoun(qint64(count), QStringLiteral("segment"));
}

bool TranscriptActionsPresenter::canCancel() const
{
    // Busy implies a model, since content() gives Nothing without one, so the pointer is not
    // checked again.
    return content() == Content::Busy && m_viewModel->isTranscriptionCancellable();
}

void TranscriptActionsPresenter::transcribe()
{
    if (m_viewModel)
        m_viewModel->transcribe();
}

void TranscriptActionsPresenter::clearTranscript()
{
    if (m_viewModel)
        m_viewModel->clearTranscript();
}

void TranscriptActionsPresenter::cancel()
{
    if (m_viewModel)
        m_viewModel->cancelTranscription();
}

} // namespace quillora
