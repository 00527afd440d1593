#pragma once

#include "ai/brief/synthesisoutput.h"
#include "ai/brief/transcriptchunking.h"
#include "ai/providers/aiprovider.h"
#include "graph/entityservice.h"
#include "store/appdatabase.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace quillora {

class AIManager;
class SystemSearchIndexer;

// Turns one video's transcript, or its notes when it has none, into a stored Brief
// and hands the brief on to the entity graph, system search and the review prompt.
// The main window owns one for its lifetime; it lives on the GUI thread.
class ExtractionPipeline : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isProcessing READ isProcessing NOTIFY isProcessingChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool hasCurrentBrief READ hasCurrentBrief NOTIFY currentBriefChanged)
    // Empty when the last run's extraction left no warning.
    Q_PROPERTY(QString lastExtractionError READ lastExtractionErrorText NOTIFY lastExtractionErrorChanged)
    // The id of the video whose run is in progress; empty while idle, so a window
    // shows a run's progress only on the video it is for.
    Q_PROPERTY(QString runVideoId READ runVideoId NOTIFY runVideoIdChanged)
public:
    // The two kinds of request a run sends, each routed on its own.
    enum class Request { Extraction, Synthesis };
    // The usable providers for a kind of request, best first.
    using ProviderSource = std::function<QList<AIProvider *>(Request)>;
    using SynthesisOutput = quillora::SynthesisOutput;
    // Generate hands back a stored brief when the video has one; Regenerate always
    // makes a new brief, which replaces the stored one only once it exists.
    enum class Mode { Generate, Regenerate };

    static constexpr double chunkSeconds = 300;

    // The application's pipeline: the shared AIManager, store and system search,
    // and the review prompt.
    explicit ExtractionPipeline(QObject *parent = nullptr);
    ExtractionPipeline(ProviderSource providers, AppDatabase &database, SystemSearchIndexer &searchIndexer,
                       std::function<void()> valueMoment, QObject *parent = nullptr);

    // Routes extraction and synthesis the way `manager`'s routing says.
    static ProviderSource providersOf(AIManager &manager);

    bool isProcessing() const { return m_isProcessing; }
    const QString &status() const { return m_status; }
    const std::optional<Brief> &currentBrief() const { return m_currentBrief; }
    bool hasCurrentBrief() const { return m_currentBrief.has_value(); }
    const std::optional<QString> &lastExtractionError() const { return m_lastExtractionError; }
    QString lastExtractionErrorText() const { return m_lastExtractionError.value_or(QString()); }
    const QString &runVideoId() const { return m_runVideoId; }
    // Why the last run for `videoId` made no brief, in the words the Brief tab shows;
    // none once another run starts. A change comes with statusChanged.
    std::optional<QString> failureFor(const QString &videoId) const;

    // Regenerating first forgets the brief on show.
    void clearCurrentBrief();
    // Another video was opened, or the video closed: the brief on show and the
    // status line of the last run are forgotten.
    void forgetBriefOnShow();

    // The stored brief of `video` when there is one, else a new brief made, stored
    // and handed on; none when nothing could be had. Every outcome is also
    // published. The inputs are taken by value: a run writes to the video it was
    // started for, whatever is opened meanwhile.
    QCoro::Task<std::optional<Brief>> generateBrief(Video video, std::vector<TranscriptSegment> transcript,
                                                    std::vector<Note> notes, Mode mode = Mode::Generate);

    // One extraction per chunk in chunk order; all chunks are asked at once and
    // progress counts them as they finish. Sets the warning when a chunk failed.
    QCoro::Task<std::vector<SegmentExtraction>> extractFromTranscript(std::vector<TranscriptChunk> chunks,
                                                                      QList<AIProvider *> providers,
                                                                      std::vector<Note> notes);
    // One extraction of all notes in one request; the warning when every provider failed.
    QCoro::Task<std::vector<SegmentExtraction>> extractFromNotes(std::vector<Note> notes,
                                                                 QList<AIProvider *> providers);
    // The merged extractions plus one synthesis answer; none when every provider failed.
    QCoro::Task<std::optional<Brief>> synthesizeBrief(Video video, std::vector<SegmentExtraction> extractions,
                                                      QList<AIProvider *> providers, bool fromNotes);

signals:
    void isProcessingChanged();
    void statusChanged();
    void currentBriefChanged();
    void lastExtractionErrorChanged();
    void runVideoIdChanged();

private:
    // Saves the new brief and, only once it is stored, hands it to the graph,
    // system search and the review prompt, so a failed save never reads as done.
    void storeAndHandOff(const Brief &brief, Mode mode);
    void publishCompletion(const Brief &brief, const QString &status);

    // A run starts processing for the video it is for and ends with neither.
    void startRun(const QString &videoId);
    void endRun();
    void setIsProcessing(bool processing);
    void setStatus(const QString &status);
    void setCurrentBrief(const std::optional<Brief> &brief);
    void setLastExtractionError(const std::optional<QString> &error);
    void setFailure(const QString &videoId, const QString &message);

    ProviderSource m_providers;
    AppDatabase &m_database;
    EntityService m_entities;
    SystemSearchIndexer &m_searchIndexer;
    std::function<void()> m_valueMoment;

    bool m_isProcessing = false;
    QString m_status;
    std::optional<Brief> m_currentBrief;
    std::optional<QString> m_lastExtractionError;
    QString m_runVideoId;
    // The video of the last run that failed, and why; empty when the last run did not fail.
    QString m_failedVideoId;
    QString m_failureMessage;
};

} // namespace quillora
