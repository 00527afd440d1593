/*
 * Runs a brief from start to finish: it answers from the store when the mode allows, otherwise
 * extracts from transcript chunks or notes, merges, asks for a synthesis, saves and hands on. The
 * steps are coroutines of one object that may be destroyed during a wait, so each checks for it
 * before touching members again. They share the last extraction error: extraction leaves its
 * warning there, a failed synthesis overwrites it, and the closing status and the value moment
 * depend on it. The setters signal at once, so the order of calls decides what listeners see.
 */
#include "ai/brief/extractionpipeline.h"

#include "ai/brief/briefmerging.h"
#include "ai/brief/briefprompts.h"
#include "ai/brief/chunkextraction.h"
#include "ai/brief/segmentextractionreply.h"
#include "ai/providers/aimanager.h"
#include "ai/providers/providerfallback.h"
#include "base/countednoun.h"
#include "settings/reviewpromptservice.h"
#include "settings/systemsearchindexer.h"
#include "store/recordstamps.h"

#include <QPointer>

namespace quillora {
namespace {

// Hands each chunk's result to the log the moment it arrives, so progress counts
// chunks in the order they finish.
QCoro::Task<> logWhenDone(QCoro::Task<ChunkResult> extracting, ChunkResultLog &log,
                          std::function<void(const QString &)> showProgress)
{
    // The task and the callback live in this frame, but the log is only referred to, so the caller
    // must keep it until this task ends.
    ChunkResult result = co_await std::move(extracting);
    log.add(std::move(result));
    showProgress(chunkProgressText(log.finished(), log.chunkCount()));
}

} // namespace

ExtractionPipeline::ExtractionPipeline(QObject *parent)
    : ExtractionPipeline(providersOf(AIManager::shared()), AppDatabase::shared(), SystemSearchIndexer::shared(),
                         [] { ReviewPromptService::recordValueMoment(); }, parent)
{
}

// The database and the search indexer are held by reference and must outlive the pipeline. The
// entity service works on the same database.
ExtractionPipeline::ExtractionPipeline(ProviderSource providers, AppDatabase &database,
                                       SystemSearchIndexer &searchIndexer, std::function<void()> valueMoment,
                                       QObject *parent)
    : QObject(parent)
    , m_providers(std::move(providers))
    , m_database(database)
    , m_entities(database)
    , m_searchIndexer(searchIndexer)
    , m_valueMoment(std::move(valueMoment))
{
}

ExtractionPipeline::ProviderSource ExtractionPipeline::providersOf(AIManager &manager)
{
    // The routing is read at every call, so a change reaches the next lookup. The manager is
    // captured by reference and must outlive the returned function.
    return [&manager](Request request) {
        const ProviderRouting routing = manager.routing();
        return manager.listProviders(request == Request::Extraction ? routing.extraction : routing.synthesis);
    };
}

void ExtractionPipeline::clearCurrentBrief() { setCurrentBrief(std::nullopt); }

// Touches neither the run state nor the failure, so a run under way keeps its video and goes on.
void ExtractionPipeline::forgetBriefOnShow()
{
    setCurrentBrief(std::nullopt);
    setStatus(QString());
}

QCoro::Task<std::optional<Brief>> ExtractionPipeline::generateBrief(Video video,
                                                                    std::vector<TranscriptSegment> transcript,
                                                                    std::vector<Note> notes, Mode mode)
{
    // Turns null if the pipeline is destroyed while a provider is awaited; the run then ends
    // without touching a member.
    QPointer<ExtractionPipeline> self(this);
    const QList<AIProvider *> extractionProviders = m_providers(Request::Extraction);

    // Leaves before startRun, so only the status changes and an earlier failure stays on record.
    if (transcript.empty() && notes.empty()) {
        setStatus(QStringLiteral("No transcript or notes to brief from."));
        co_return std::nullopt;
    }
    // Notes are the source only when there is no transcript; with one, they go along with each
    // chunk instead.
    const bool fromNotes = transcript.empty();
    // From here on, each return that still has a pipeline passes through endRun, directly or by
    // way of publishCompletion. A new exit must do the same, or the pipeline would stay
    // processing.
    startRun(video.id);
    setStatus(fromNotes ? QStringLiteral("Synthesizing from your notes…") : QStringLiteral("Segmenting transcript…"));
    // storeAndHandOff reads this at the end, so a leftover from the run before would mark this
    // brief as made with warnings.
    setLastExtractionError(std::nullopt);

    // An unreadable stored brief counts as none: the run makes a new one.
    if (mode == Mode::Generate) {
        Result<std::optional<Brief>, StoreError> stored = m_database.fetchBrief(video.id);
        // The outer check asks whether the read worked, the inner one whether a brief was there.
        if (stored && stored->has_value()) {
            std::optional<Brief> cached = **stored;
            setCurrentBrief(cached);
            endRun();
            setStatus(QStringLiteral("Brief loaded from cache"));
            co_return cached;
        }
    }

    std::vector<SegmentExtraction> extractions;
    if (!fromNotes) {
        // Twelve minutes of one-minute segments give chunks of 5, 5 and 2 segments, closing at 300
        // and 600 seconds. The count in the status is that of the chunks, here 3.
        std::vector<TranscriptChunk> chunks = chunkTranscript(transcript, chunkSeconds);
        const QString counted = countedNoun(qint64(chunks.size()), QStringLiteral("segment"));
        setStatus(QStringLiteral("Extracting claims, entities, quotes (") + counted + QStringLiteral(")…"));
        QCoro::Task<std::vector<SegmentExtraction>> extracting =
            extractFromTranscript(std::move(chunks), extractionProviders, notes);
        extractions = co_await std::move(extracting);
    } else {
        const QString counted = countedNoun(qint64(notes.size()), QStringLiteral("note"));
        setStatus(QStringLiteral("Extracting from ") + counted + u'…');
        QCoro::Task<std::vector<SegmentExtraction>> extracting = extractFromNotes(notes, extractionProviders);
        extractions = co_await std::move(extracting);
    }
    if (!self)
        co_return std::nullopt;

    // A failed extraction does not stop the run: synthesis gets whatever was extracted, even empty
    // lists, and the warning waits for the closing status.
    setStatus(QStringLiteral("Synthesizing brief…"));
    // Looked up only now, so the choice follows the routing as it stands after the extraction.
    const QList<AIProvider *> synthesisProviders = m_providers(Request::Synthesis);
    QCoro::Task<std::optional<Brief>> synthesizing =
        synthesizeBrief(video, std::move(extractions), synthesisProviders, fromNotes);
    std::optional<Brief> brief = co_await std::move(synthesizing);
    if (!self)
        co_return std::nullopt;

    if (!brief) {
        endRun();
        // synthesizeBrief has left its failure here, replacing any extraction warning; the
        // fallback text covers an outcome that carried none.
        const QString reason = m_lastExtractionError.value_or(QStringLiteral("no provider answered"));
        setFailure(video.id, QStringLiteral("Brief generation failed — ") + reason);
        setStatus(QStringLiteral("Brief generation failed"));
        co_return std::nullopt;
    }
    // The brief is returned whether or not it could be saved; a failed save is told through the
    // status.
    storeAndHandOff(*brief, mode);
    co_return brief;
}

QCoro::Task<std::vector<SegmentExtraction>> ExtractionPipeline::extractFromTranscript(
    std::vector<TranscriptChunk> chunks, QList<AIProvider *> providers, std::vector<Note> notes)
{
    QPointer<ExtractionPipeline> self(this);
    std::optional<QString> notesText;
    if (!notes.empty())
        notesText = formatNotesForPrompt(notes);

    ChunkResultLog log(int(chunks.size()));
    // Holds the QPointer and not the bare object, since chunks can still finish after the pipeline
    // is gone.
    const auto showProgress = [self](const QString &text) {
        if (self)
            self->setStatus(text);
    };
    // Every chunk's request goes out now; each task runs until its provider call
    // suspends, and the log takes results in whatever order they come back.
    std::vector<QCoro::Task<>> running;
    running.reserve(chunks.size());
    for (std::size_t index = 0; index < chunks.size(); ++index) {
        QCoro::Task<ChunkResult> extracting = extractChunk(std::move(chunks[index]), int(index), providers, notesText);
        running.push_back(logWhenDone(std::move(extracting), log, showProgress));
    }
    // Waiting in starting order holds nothing up, as the requests are already out. Every task is
    // awaited even when the pipeline is gone, because each writes to the log in this frame.
    for (QCoro::Task<> &task : running)
        co_await std::move(task);

    std::vector<SegmentExtraction> extractions = log.extractionsInChunkOrder();
    if (!self)
        co_return extractions;
    if (std::optional<QString> warning = log.warning())
        setLastExtractionError(warning);
    co_return extractions;
}

QCoro::Task<std::vector<SegmentExtraction>> ExtractionPipeline::extractFromNotes(std::vector<Note> notes,
                                                                                 QList<AIProvider *> providers)
{
    QPointer<ExtractionPipeline> self(this);
    QCoro::Task<FallbackOutcome<SegmentExtraction>> asking = askInTurn<SegmentExtraction>(
        std::move(providers), notesExtractionSystemText(), notesUserText(formatNotesForPrompt(notes)));
    FallbackOutcome<SegmentExtraction> outcome = co_await std::move(asking);

    // Sized to one up front, so a failure still hands on one empty extraction, as a failed chunk
    // does.
    std::vector<SegmentExtraction> extractions(1);
    if (outcome.value)
        extractions.front() = std::move(*outcome.value);
    else if (self)
        setLastExtractionError(outcome.failure);
    co_return extractions;
}

QCoro::Task<std::optional<Brief>> ExtractionPipeline::synthesizeBrief(Video video,
                                                                      std::vector<SegmentExtraction> extractions,
                                                                      QList<AIProvider *> providers, bool fromNotes)
{
    // Kept in this frame across the wait: the request text is built from it first, and its lists
    // move into the brief only once an answer has come.
    MergedExtraction merged = mergeExtractions(extractions);
    QCoro::Task<FallbackOutcome<SynthesisOutput>> asking =
        askInTurn<SynthesisOutput>(std::move(providers), synthesisSystemText(fromNotes),
                                   synthesisUserText(video.title, video.durationSeconds, fromNotes, merged));
    QPointer<ExtractionPipeline> self(this);
    FallbackOutcome<SynthesisOutput> outcome = co_await std::move(asking);
    if (!outcome.value) {
        // The synthesis's own failure is the one that cost the brief.
        if (self)
            setLastExtractionError(outcome.failure);
        co_return std::nullopt;
    }

    SynthesisOutput &output = *outcome.value;
    // Claims, quotes, entities and open questions come from the merged extraction; the other
    // content fields come from the synthesis answer.
    Brief brief;
    brief.id = newRecordId();
    brief.videoId = video.id;
    brief.overview = output.overview;
    brief.keyClaims = std::move(merged.claims);
    brief.notableQuotes = std::move(merged.quotes);
    brief.topicMap = output.topicMap;
    brief.entities = std::move(merged.entities);
    brief.readingList = output.readingList;
    brief.openQuestions = std::move(merged.openQuestions);
    brief.draftNote = output.draftNote;
    brief.flashcards = output.flashcards;
    brief.followUpQuestions = output.followUpQuestions;
    brief.createdAt = nowSeconds();
    brief.providerUsed = outcome.providerName;
    std::optional<Brief> made = std::move(brief);
    co_return made;
}

void ExtractionPipeline::storeAndHandOff(const Brief &brief, Mode mode)
{
    // Built before saving because both outcomes use it. If one chunk of five failed and the others
    // gave claims, it reads "Brief complete with warnings — 1/5 segment(s) failed: " and then that
    // chunk's error.
    const QString complete = m_lastExtractionError
                                 ? QStringLiteral("Brief complete with warnings — ") + *m_lastExtractionError
                                 : QStringLiteral("Brief complete");
    // A new brief of a regenerating run takes the stored one's place in the same
    // write, so the video is never left without one.
    Result<void, StoreError> saved = mode == Mode::Generate ? m_database.saveBrief(brief) : m_database.replaceBrief(brief);
    if (!saved) {
        publishCompletion(brief, complete + QStringLiteral(" — not saved: ") + saved.error().description());
        return;
    }
    m_entities.ingestBriefEntities(brief);
    // Indexing also needs the video's record. When that cannot be read, only the indexing is
    // skipped and the run still completes.
    if (Result<std::optional<Video>, StoreError> video = m_database.fetchVideo(brief.videoId); video && video->has_value())
        m_searchIndexer.indexEntities(brief, **video);

    publishCompletion(brief, complete);
    // A brief made with a warning does not count as a value moment, and an unsaved one has already
    // returned above.
    if (!m_lastExtractionError)
        m_valueMoment();
}

void ExtractionPipeline::publishCompletion(const Brief &brief, const QString &status)
{
    // The brief goes first, so whoever hears the run end already finds it.
    setCurrentBrief(brief);
    endRun();
    setStatus(status);
}

std::optional<QString> ExtractionPipeline::failureFor(const QString &videoId) const
{
    // An empty id means that no failure is on record; without this check, asking for an empty id
    // would match it and return an empty message.
    if (m_failedVideoId.isEmpty() || m_failedVideoId != videoId)
        return std::nullopt;
    return m_failureMessage;
}

void ExtractionPipeline::setFailure(const QString &videoId, const QString &message)
{
    // startRun clears the failure by passing two empty strings, which signals nothing when there
    // was none.
    if (m_failedVideoId == videoId && m_failureMessage == message)
        return;
    m_failedVideoId = videoId;
    m_failureMessage = message;
    emit statusChanged();
}

void ExtractionPipeline::startRun(const QString &videoId)
{
    setFailure(QString(), QString());
    // The video is named before processing turns on, so whoever hears the run start can tell which
    // video it is for.
    if (m_runVideoId != videoId) {
        m_runVideoId = videoId;
        emit runVideoIdChanged();
    }
    setIsProcessing(true);
}

void ExtractionPipeline::endRun()
{
    // The video goes first, so whoever hears the run end finds no video named.
    if (!m_runVideoId.isEmpty()) {
        m_runVideoId.clear();
        emit runVideoIdChanged();
    }
    setIsProcessing(false);
}

void ExtractionPipeline::setIsProcessing(bool processing)
{
    if (m_isProcessing == processing)
        return;
    m_isProcessing = processing;
    emit isProcessingChanged();
}

void ExtractionPipeline::setStatus(const QString &status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

void ExtractionPipeline::setCurrentBrief(const std::optional<Brief> &brief)
{
    // Only going from none to none is silent. Briefs are not compared, so setting an equal one
    // signals again.
    if (!brief && !m_currentBrief)
        return;
    m_currentBrief = brief;
    emit currentBriefChanged();
}

void ExtractionPipeline::setLastExtractionError(const std::optional<QString> &error)
{
    if (m_lastExtractionError == error)
        return;
    m_lastExtractionError = error;
    emit lastExtractionErrorChanged();
}

} // namespace quillora
