#pragma once

#include "base/result.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace quillora {

// Why a recogniser could not be made or could not finish a run. `detail` names the
// file, the tensor or the HTTP status; `description()` is the sentence the user reads.
struct RecognizerError {
    enum class Kind {
        UnknownVariant, // the variant name is not one the recogniser knows
        Download,       // the model hub could not be reached or refused a file
        ModelFiles,     // downloaded files are missing, damaged or of the wrong shape
        Media,          // the file's audio could not be read or decoded
        Inference,      // the run itself failed (out of memory, a kernel error)
        Unavailable,    // this build has no recogniser to create
        Cancelled,      // the user stopped the download
    };

    Kind kind = Kind::Inference;
    QString detail;

    QString description() const
    {
        switch (kind) {
        case Kind::UnknownVariant:
            return QStringLiteral("There is no transcription model called “%1”.").arg(detail);
        case Kind::Download:
            return QStringLiteral("The transcription model could not be downloaded: %1").arg(detail);
        case Kind::ModelFiles:
            return QStringLiteral("The transcription model files are damaged or incomplete: %1").arg(detail);
        case Kind::Media:
            return QStringLiteral("The audio could not be read: %1").arg(detail);
        case Kind::Inference:
            return QStringLiteral("Transcription stopped: %1").arg(detail);
        case Kind::Unavailable:
            return QStringLiteral("This copy of Quillora has no speech recogniser built in.");
        case Kind::Cancelled:
            return QStringLiteral("The transcription model download was cancelled.");
        }
        return detail;
    }
};

enum class DecodingTask {
    Transcribe,
    Translate, // into English
};

enum class ChunkingStrategy {
    None, // the whole audio in consecutive 30-second windows
    VoiceActivity,
};

// How the recogniser decodes. The service fills every field on every call; the
// member defaults are the recogniser's own and matter only to other callers.
struct DecodingOptions {
    DecodingTask task = DecodingTask::Transcribe;
    // ISO 639-1 code in lower case; none lets the recogniser detect the language.
    std::optional<QString> language;
    float temperature = 0.0f;
    float temperatureIncrementOnFallback = 0.2f;
    int temperatureFallbackCount = 5;
    int sampleLength = 224; // tokens per window
    int topK = 5;
    bool usePrefillPrompt = true;
    bool usePrefillCache = true;
    // Unset: detect the language exactly when `language` is none.
    std::optional<bool> detectLanguage;
    // Texts keep special tokens unless this is set; the service cleans them itself.
    bool skipSpecialTokens = false;
    bool withoutTimestamps = false;
    bool wordTimestamps = false;
    std::optional<float> maxInitialTimestampSeconds;
    std::optional<int> maxWindowSeek;
    // Start and end seconds of the stretches to decode; empty means all of the audio.
    std::vector<float> clipTimestampsSeconds;
    float windowClipTimeSeconds = 1.0f;
    std::optional<std::vector<int>> promptTokens;
    std::optional<std::vector<int>> prefixTokens;
    bool suppressBlank = false;
    // Unset: the recogniser's own list of suppressed tokens.
    std::optional<std::vector<int>> suppressTokens;
    std::optional<float> compressionRatioThreshold = 2.4f;
    std::optional<float> logProbThreshold = -1.0f;
    std::optional<float> firstTokenLogProbThreshold = -1.5f;
    std::optional<float> noSpeechThreshold = 0.6f;
    // A window whose log-probabilities stay below their thresholds after its fallback
    // rounds is taken as no speech rather than for its last try's text.
    bool unsureWindowIsSilent = false;
    // Unset: the recogniser picks how many windows it decodes at once.
    std::optional<int> concurrentWorkerCount;
    ChunkingStrategy chunkingStrategy = ChunkingStrategy::None;
    bool verbose = false;
    // Audio shorter than 30 s is encoded over its own length instead of padded to
    // 30 s: much less work for a live stream's 5-second windows, a slightly different
    // text. Files keep the full context.
    bool shortWindowContext = false;
    // Asked between windows and tokens, on the recogniser's thread; true ends the run
    // with an error (the application is quitting). Unset: the run goes to its end.
    std::function<bool()> isCancelled;
};

// One timed piece of recognised speech. The text may still hold special tokens
// ("<|en|>", "<|0.00|>") and tags such as "[MUSIC]".
struct RecognizedSegment {
    float startSeconds = 0.0f; // from the start of the audio
    float endSeconds = 0.0f;
    QString text;
};

// The segments of one decoded stretch of audio, in time order.
struct RecognitionResult {
    std::vector<RecognizedSegment> segments;
};

// Reported once after each 30-second window of a file, in window order.
struct WindowProgress {
    int windowIndex = 0; // counts from 0
};

enum class ProgressAnswer {
    Continue,
    Stop, // end the run after this window and return what was decoded so far
};

// Called on the recogniser's own threads; it must not touch GUI objects directly.
using ProgressCallback = std::function<ProgressAnswer(const WindowProgress &)>;
// Asked often during a long call, on its own thread; true ends the call with an error.
using CancelCheck = std::function<bool()>;

// A loaded Whisper model ready to transcribe. Both calls block until done, are made
// off the GUI thread, and may run at the same time on one recogniser (a file and
// live-stream windows share the loaded weights). Held by shared_ptr, so a run keeps
// its recogniser alive even when the service switches to another model meanwhile.
class WhisperRecognizer {
public:
    virtual ~WhisperRecognizer() = default;

    // Decodes the audio of any media file (with MediaDecoder) and transcribes it in
    // consecutive 30-second windows, calling `progress` after each one and asking
    // `isCancelled` between tokens.
    virtual Result<std::vector<RecognitionResult>, RecognizerError>
    transcribeFile(const QString &path, const DecodingOptions &options, const ProgressCallback &progress,
                   const CancelCheck &isCancelled) = 0;

    // Transcribes samples that are already 16 kHz mono floats in [-1, 1]; no callbacks.
    virtual Result<std::vector<RecognitionResult>, RecognizerError>
    transcribeSamples(std::span<const float> samples, const DecodingOptions &options) = 0;

    // Transcribes separate buffers of at most 30 s each (live streams' windows), one
    // result per buffer in order. This one takes them in turn; a recogniser that can
    // decode several at once does.
    virtual Result<std::vector<RecognitionResult>, RecognizerError>
    transcribeWindows(std::span<const std::vector<float>> windows, const DecodingOptions &options);
};

using RecognizerCreation = Result<std::shared_ptr<WhisperRecognizer>, RecognizerError>;

// What a creation reports while it downloads, and how it is stopped; both are
// called on the thread that downloads.
struct ModelLoadControl {
    // The fraction of the download done, 0 to 1; rises only.
    std::function<void(double fractionCompleted)> progress;
    // True stops the download, which ends with RecognizerError::Kind::Cancelled; the
    // files fetched so far stay for the next creation to resume from.
    CancelCheck isCancelled;
};

// Makes recognisers by model variant name ("openai_whisper-small", …), downloading the
// variant on first use. `create` is started and awaited on the GUI thread; the
// implementation moves its downloads and weight loading off it. The result is ready
// to transcribe at once.
class WhisperRecognizerFactory {
public:
    virtual ~WhisperRecognizerFactory() = default;

    virtual QCoro::Task<RecognizerCreation> create(QString variantName, ModelLoadControl control) = 0;

    // The factory production code uses: whatever start-up installed, else one whose
    // every creation fails with RecognizerError::Kind::Unavailable.
    static std::shared_ptr<WhisperRecognizerFactory> shared();
    // Start-up installs the real factory here before the transcription service exists.
    static void installShared(std::shared_ptr<WhisperRecognizerFactory> factory);
};

} // namespace quillora
