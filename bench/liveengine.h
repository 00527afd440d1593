#pragma once

// The real Whisper engine behind the live tab's recogniser interface, at the small
// model's dimensions with random weights, its decoding held to a typical window's
// token count, one pass on all cores at a time (the recogniser queue sees to that),
// off the GUI thread: what five live streams cost the CPU in use.
#include "live/liverecognizer.h"
#include "tinywhispermodel.h"

#include <whisper/whispermodel.h>
#include <whisper/whispersession.h>

#include <ml/threadpool.h>

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtConcurrent>

#include <cstdlib>
#include <memory>

namespace quillora::bench {

constexpr int kDecodedTokens = 24;
constexpr int kEndOfText = 50257;

struct SmallEngine {
    QTemporaryDir folder;
    std::unique_ptr<ml::ThreadPool> pool = std::make_unique<ml::ThreadPool>();
    std::shared_ptr<const whisper::WhisperModel> model;

    SmallEngine()
    {
        test::TinyWhisperSpec small;
        small.dModel = 768;
        small.heads = 12;
        small.encoderLayers = 12;
        small.decoderLayers = 12;
        small.ffn = 3072;
        small.dtype = ml::DType::F16;
        const std::string path = folder.filePath(QStringLiteral("small")).toStdString();
        if (!test::writeTinyWhisperModel(path, small))
            std::abort();
        auto loaded = whisper::WhisperModel::loadFolder(path, whisper::MatrixPrecision::Stored);
        if (!loaded)
            std::abort();
        model = loaded.value();
    }

    static SmallEngine &shared()
    {
        static SmallEngine engine;
        return engine;
    }
};

class EngineRecognizer final : public LiveRecognizer {
public:
    explicit EngineRecognizer(bool shortWindowContext)
        : m_session(SmallEngine::shared().model, *SmallEngine::shared().pool)
    {
        m_options.language = "en";
        m_options.withoutTimestamps = true;
        m_options.sampleLength = kDecodedTokens;
        m_options.temperatureFallbackCount = 0;
        // Every window decodes its full share of tokens, whatever the random weights say.
        m_options.suppressTokens = std::vector<int>{kEndOfText};
        m_options.compressionRatioThreshold.reset();
        m_options.logProbThreshold.reset();
        m_options.noSpeechThreshold.reset();
        m_options.shortWindowContext = shortWindowContext;
    }

    QCoro::Task<> ensureModelLoaded(QString) override { co_return; }
    QCoro::Task<std::optional<QString>> transcribeWindow(std::vector<float> samples) override
    {
        QElapsedTimer clock;
        clock.start();
        QFuture<bool> pass = QtConcurrent::run([this, samples = std::move(samples)] {
            return m_session.transcribe(samples, m_options).ok();
        });
        const bool ok = co_await pass;
        passSeconds += double(clock.nsecsElapsed()) / 1e9;
        ++passes;
        co_return ok ? std::optional<QString>(QStringLiteral("words")) : std::nullopt;
    }

    double passSeconds = 0;
    int passes = 0;

private:
    whisper::WhisperSession m_session;
    whisper::DecodingOptions m_options;
};

} // namespace quillora::bench
