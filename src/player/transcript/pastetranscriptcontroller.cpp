#include "player/transcript/pastetranscriptcontroller.h"

#include "base/countednoun.h"
#include "player/playerviewmodel.h"
#include "player/transcript/pastedtranscript.h"
#include "store/recordstamps.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <utility>

namespace quillora {
namespace {

QString countTextOf(size_t entries)
{
    return countedNoun(qint64(entries), QStringLiteral("segment")) + QStringLiteral(" detected");
}

} // namespace

PasteTranscriptController::PasteTranscriptController(QObject *parent) : QObject(parent), m_countText(countTextOf(0))
{
    m_countDelay.setSingleShot(true);
    m_countDelay.setInterval(kCountDelay);
    connect(&m_countDelay, &QTimer::timeout, this, [this] {
        // A parse under way sees the newer revision when it ends and starts the next.
        if (!m_isParsing)
            countPastedText();
    });
}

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
    const bool wasCounting = isCounting();
    m_pastedText = text;
    ++m_revision;
    m_countDelay.start();
    Q_EMIT pastedTextChanged();
    if (!wasCounting)
        Q_EMIT isCountingChanged();
}

bool PasteTranscriptController::canImport() const
{
    return std::any_of(m_pastedText.cbegin(), m_pastedText.cend(), [](QChar c) { return !c.isSpace(); });
}

QCoro::Task<> PasteTranscriptController::countPastedText()
{
    QPointer<PasteTranscriptController> self(this);
    const quint64 revision = m_revision;
    m_isParsing = true;
    // NOTE: made before it is awaited: GCC 12 can destroy temporaries of a
    // co_await expression twice.
    const QFuture<std::vector<PastedTranscriptEntry>> parsing =
        QtConcurrent::run([text = m_pastedText] { return parsePastedTranscript(text); });
    std::vector<PastedTranscriptEntry> entries = co_await parsing;
    if (!self)
        co_return;
    m_isParsing = false;
    if (revision != m_revision) {
        // Changed meanwhile: count again once typing pauses, or now when it already has.
        if (!m_countDelay.isActive())
            countPastedText();
        co_return;
    }
    m_entries = std::move(entries);
    m_countedRevision = revision;
    setCountText(countTextOf(m_entries.size()));
    Q_EMIT isCountingChanged();
    if (!m_importWaitingFor.isNull())
        storeEntries();
}

void PasteTranscriptController::importPastedTranscript()
{
    if (!m_viewModel || !m_viewModel->currentVideo())
        return;
    m_importWaitingFor = m_viewModel->currentVideo()->id;
    if (!isCounting()) {
        storeEntries();
        return;
    }
    m_countDelay.stop();
    if (!m_isParsing)
        countPastedText();
}

void PasteTranscriptController::storeEntries()
{
    const QString videoId = std::exchange(m_importWaitingFor, QString());
    // The open video changed while the text was counted: the import was for another.
    if (!m_viewModel || !m_viewModel->currentVideo() || m_viewModel->currentVideo()->id != videoId)
        return;
    if (m_entries.empty())
        return;
    const std::int64_t createdAt = nowSeconds();
    std::vector<TranscriptSegment> segments;
    segments.reserve(m_entries.size());
    for (const PastedTranscriptEntry &entry : m_entries)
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

void PasteTranscriptController::setCountText(const QString &text)
{
    if (m_countText == text)
        return;
    m_countText = text;
    Q_EMIT countTextChanged();
}

void PasteTranscriptController::setErrorText(const QString &text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    Q_EMIT errorTextChanged();
}

} // namespace quillora
