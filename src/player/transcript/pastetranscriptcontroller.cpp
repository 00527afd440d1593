#include "player/transcript/pastetranscriptcontroller.h"

#include "player/playerviewmodel.h"
#include "player/transcript/pastedtranscript.h"
#include "store/recordstamps.h"

namespace quillora {

void PasteTranscriptController::setViewModel(PlayerViewModel *viewModel)
{
    if (m_viewModel == viewModel)
        return;
    m_viewModel = viewModel;
    Q_EMIT viewModelChanged();
}

void PasteTranscriptController::setPastedText(const QString &text)
{
    if (m_pastedText == text)
        return;
    m_pastedText = text;
    Q_EMIT pastedTextChanged();
}

QString PasteTranscriptController::countText() const
{
    return QString::number(parsePastedTranscript(m_pastedText).size()) + QStringLiteral(" segments detected");
}

void PasteTranscriptController::importPastedTranscript()
{
    if (!m_viewModel || !m_viewModel->currentVideo())
        return;
    const std::vector<PastedTranscriptEntry> entries = parsePastedTranscript(m_pastedText);
    if (entries.empty())
        return;
    const QString videoId = m_viewModel->currentVideo()->id;
    const std::int64_t createdAt = nowSeconds();
    std::vector<TranscriptSegment> segments;
    segments.reserve(entries.size());
    for (const PastedTranscriptEntry &entry : entries)
        segments.push_back({newRecordId(), videoId, entry.startSeconds, entry.endSeconds, entry.text, createdAt});

    // A refused write keeps the sheet open with its text, so the paste is not lost.
    if (!m_viewModel->database().insertTranscriptSegments(segments)) {
        setErrorText(QStringLiteral("Failed to store transcript"));
        return;
    }
    setErrorText(QString());
    m_viewModel->setTranscript(std::move(segments));
    Q_EMIT dismissRequested();
}

void PasteTranscriptController::setErrorText(const QString &text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    Q_EMIT errorTextChanged();
}

} // namespace quillora
