/*
 * Runs transcription calls on the whisper engine by translating the interface's options, starting
 * a session over the shared model and thread pool, and turning the engine's output back into the
 * interface's result types. File and sample calls both end in run(), which handles one buffer; the
 * windows call has its own path because it hands the session all its buffers together. Both paths
 * refuse unsupported options before any session exists, and report engine errors and memory
 * exhausted during the session as Inference failures.
 */
#include "transcription/whisperenginerecognizer.h"

#include <transcription/mediadecoder.h>

#include <ml/threadpool.h>

namespace quillora {

namespace {

// Files each engine failure under Inference with only its message kept, so a run ended by a cancel
// check also arrives as Inference, not as Kind::Cancelled, which stands for a stopped download.
RecognizerError inferenceError(const ml::MlError &error)
{
    return RecognizerError{RecognizerError::Kind::Inference, QString::fromStdString(error.message)};
}

} // namespace

Result<std::shared_ptr<WhisperEngineRecognizer>, RecognizerError> WhisperEngineRecognizer::loadFolder(const QString &folder)
{
    auto model = whisper::WhisperModel::loadFolder(folder.toStdString());
    if (!model)
        return Failure{RecognizerError{RecognizerError::Kind::ModelFiles, QString::fromStdString(model.error().message)}};
    // The pool is made only once the model has loaded, so a bad folder returns without creating
    // one. Runs on the same recogniser share this pool.
    return std::make_shared<WhisperEngineRecognizer>(model.value(), std::make_shared<ml::ThreadPool>());
}

WhisperEngineRecognizer::WhisperEngineRecognizer(std::shared_ptr<const whisper::WhisperModel> model,
                                                 std::shared_ptr<ml::ThreadPool> pool)
    : m_model(std::move(model)), m_pool(std::move(pool))
{
}

whisper::DecodingOptions WhisperEngineRecognizer::engineOptions(const DecodingOptions &options)
{
    // Options missing from this mapping are dealt with elsewhere or have no effect: isCancelled
    // travels through the callbacks in run(), wordTimestamps and chunkingStrategy are turned away
    // by unsupported(), and the prefill, worker count and verbose settings are not passed on.
    whisper::DecodingOptions out;
    out.task = options.task == DecodingTask::Translate ? whisper::WhisperTask::Translate : whisper::WhisperTask::Transcribe;
    // An empty string counts as no language and leaves the engine's default in place; "EN" is
    // passed as "en".
    if (options.language && !options.language->isEmpty())
        out.language = options.language->toLower().toStdString();
    out.detectLanguage = options.detectLanguage;
    out.temperature = options.temperature;
    out.temperatureIncrementOnFallback = options.temperatureIncrementOnFallback;
    out.temperatureFallbackCount = options.temperatureFallbackCount;
    out.sampleLength = options.sampleLength;
    out.topK = options.topK;
    out.skipSpecialTokens = options.skipSpecialTokens;
    out.withoutTimestamps = options.withoutTimestamps;
    out.maxInitialTimestamp = options.maxInitialTimestampSeconds;
    out.maxWindowSeek = options.maxWindowSeek;
    out.clipTimestamps = options.clipTimestampsSeconds;
    out.windowClipTime = options.windowClipTimeSeconds;
    // An unset prompt or prefix becomes an empty list, so the engine sees no difference between
    // the two. suppressTokens below stays optional, because unset there means the recogniser's own
    // list while an empty list means none.
    out.promptTokens = options.promptTokens.value_or(std::vector<int>());
    out.prefixTokens = options.prefixTokens.value_or(std::vector<int>());
    out.suppressBlank = options.suppressBlank;
    out.suppressTokens = options.suppressTokens;
    out.compressionRatioThreshold = options.compressionRatioThreshold;
    out.logProbThreshold = options.logProbThreshold;
    out.firstTokenLogProbThreshold = options.firstTokenLogProbThreshold;
    out.noSpeechThreshold = options.noSpeechThreshold;
    out.shortWindowContext = options.shortWindowContext;
    out.unsureWindowIsSilent = options.unsureWindowIsSilent;
    return out;
}

std::optional<RecognizerError> WhisperEngineRecognizer::unsupported(const DecodingOptions &options)
{
    // Refusing is deliberate: ignoring the option would return a result that silently lacks what
    // the caller asked for. With both options set, only this first one is reported.
    if (options.wordTimestamps)
        return RecognizerError{RecognizerError::Kind::Inference,
                               QStringLiteral("word timestamps are not supported by this engine")};
    if (options.chunkingStrategy != ChunkingStrategy::None)
        return RecognizerError{RecognizerError::Kind::Inference,
                               QStringLiteral("voice-activity chunking is not supported by this engine")};
    return std::nullopt;
}

RecognitionResult WhisperEngineRecognizer::resultOf(const whisper::TranscriptionOutput &output)
{
    RecognitionResult result;
    // Output without segments gives an empty result, not an error.
    result.segments.reserve(output.segments.size());
    for (const auto &segment : output.segments)
        result.segments.push_back({segment.startSeconds, segment.endSeconds, QString::fromStdString(segment.text)});
    return result;
}

Result<std::vector<RecognitionResult>, RecognizerError>
WhisperEngineRecognizer::run(std::span<const float> samples, const DecodingOptions &options,
                             const ProgressCallback &progress, const CancelCheck &isCancelled)
{
    if (auto refused = unsupported(options))
        return Failure{*refused};
    whisper::TranscriptionCallbacks callbacks;
    // Set only when the caller gave a callback, since calling an empty std::function throws.
    // Capturing by reference works because transcribe() blocks, so the caller's arguments outlive
    // its use of the lambdas.
    if (progress)
        callbacks.progress = [&progress](int index) {
            // The engine expects true to go on, so Stop becomes false.
            return progress(WindowProgress{index}) == ProgressAnswer::Continue;
        };
    // Either the run's own cancel or the options' (quitting) stops it.
    if (isCancelled || options.isCancelled)
        callbacks.isCancelled = [&isCancelled, &options] {
            // Either function may be empty, so each is tested before it is called. Once the run's
            // own check answers true, the options' one is not asked.
            return (isCancelled && isCancelled()) || (options.isCancelled && options.isCancelled());
        };
    try {
        // The session is local to the call, so simultaneous calls share just the const weights and
        // the pool.
        whisper::WhisperSession session(m_model, *m_pool);
        auto output = session.transcribe(samples, engineOptions(options), callbacks);
        if (!output)
            return Failure{inferenceError(output.error())};
        // The vector holds exactly one result however long the audio is; the segments of all
        // windows sit inside it.
        return std::vector<RecognitionResult>{resultOf(*output)};
    } catch (const std::bad_alloc &) {
        // Long files need buffers in proportion to their length; running out is a failed run, not a crash.
        return Failure{RecognizerError{RecognizerError::Kind::Inference, QStringLiteral("out of memory")}};
    }
}

Result<std::vector<RecognitionResult>, RecognizerError>
WhisperEngineRecognizer::transcribeFile(const QString &path, const DecodingOptions &options,
                                        const ProgressCallback &progress, const CancelCheck &isCancelled)
{
    // The whole file is decoded into memory first; progress and isCancelled come into play only
    // afterwards, in run().
    auto samples = MediaDecoder::decodeAll(path);
    if (!samples)
        return Failure{RecognizerError{RecognizerError::Kind::Media, samples.error().description()}};
    return run(samples.value(), options, progress, isCancelled);
}

Result<std::vector<RecognitionResult>, RecognizerError>
WhisperEngineRecognizer::transcribeSamples(std::span<const float> samples, const DecodingOptions &options)
{
    // Without callbacks of its own, this call can still be stopped through options.isCancelled,
    // which run() checks too.
    return run(samples, options, {}, {});
}

Result<std::vector<RecognitionResult>, RecognizerError>
WhisperEngineRecognizer::transcribeWindows(std::span<const std::vector<float>> windows, const DecodingOptions &options)
{
    if (auto refused = unsupported(options))
        return Failure{*refused};
    // The spans only view the caller's buffers, so no audio is copied and the windows must stay
    // unchanged until the session returns.
    const std::vector<std::span<const float>> spans(windows.begin(), windows.end());
    try {
        whisper::WhisperSession session(m_model, *m_pool);
        auto outputs = session.transcribeWindows(spans, engineOptions(options));
        // One error fails the whole batch; no partial results are returned.
        if (!outputs)
            return Failure{inferenceError(outputs.error())};
        std::vector<RecognitionResult> results;
        for (const whisper::TranscriptionOutput &output : *outputs)
            results.push_back(resultOf(output));
        return results;
    } catch (const std::bad_alloc &) {
        return Failure{RecognizerError{RecognizerError::Kind::Inference, QStringLiteral("out of memory")}};
    }
}

} // namespace quillora
