#include "capture/tesseracttextrecognizer.h"

#include "capture/capturelogging.h"
#include "capture/recognitionframe.h"
#include "capture/tesseractlines.h"

#include <QCoroFuture>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <omp.h>

#include <exception>

namespace quillora {
namespace {

// Frames come from a screen, not a scanner; telling the engine so keeps it from
// estimating a resolution from the text (and printing its estimate).
constexpr int sourceResolutionPpi = 70;

void logLeptonicaMessage(const char *message)
{
    qCDebug(lcCapture) << "leptonica:" << message;
}

} // namespace

TesseractTextRecognizer::TesseractTextRecognizer() = default;

TesseractTextRecognizer::~TesseractTextRecognizer()
{
    // The engine ends on the thread that made it, after any reading still queued;
    // m_worker, the last member, then ends that thread.
    m_worker.post([this] { m_engine.reset(); });
}

TesseractTextRecognizer &TesseractTextRecognizer::shared()
{
    // Lives until exit: its engine and thread need no Qt object, so they may outlast the application's.
    static TesseractTextRecognizer recognizer;
    return recognizer;
}

TextRecognitionResult TesseractTextRecognizer::recognize(const QImage &image)
{
    if (auto problem = unreadableImageError(image))
        return Failure{*problem};
    QFuture<TextRecognitionResult> reading = m_worker.start([this, image] { return read(image); });
    return reading.result();
}

QCoro::Task<TextRecognitionResult> TesseractTextRecognizer::recognizeAsync(QImage image)
{
    if (auto problem = unreadableImageError(image))
        co_return TextRecognitionResult(Failure{*problem});
    QFuture<TextRecognitionResult> reading = m_worker.start([this, image = std::move(image)] { return read(image); });
    TextRecognitionResult result = co_await reading;
    co_return result;
}

std::optional<TextRecognitionError> TesseractTextRecognizer::startEngine()
{
    leptSetStderrHandler(logLeptonicaMessage);
    // NOTE: Tesseract forks OpenMP teams for every step of its LSTM. On a busy
    // computer (a video decoding, a transcription running) their spinning
    // threads made one frame take seconds instead of a tenth of one, and they
    // compete with playback. Regions started from this thread run on it alone.
    omp_set_max_active_levels(0);
    auto engine = std::make_unique<tesseract::TessBaseAPI>();
    // Its own messages (warnings, load errors) would otherwise go to standard error.
    engine->SetVariable("debug_file", "/dev/null");
    if (engine->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0)
        return TextRecognitionError::engineUnavailable(
            QStringLiteral("the English language data of Tesseract could not be loaded."));
    engine->SetPageSegMode(tesseract::PSM_AUTO);
    m_engine = std::move(engine);
    return std::nullopt;
}

TextRecognitionResult TesseractTextRecognizer::read(const QImage &image)
{
    if (m_startFailure)
        return Failure{*m_startFailure};
    try {
        if (!m_engine) {
            // A failed start is kept: trying again would cost every capture the engine's start.
            m_startFailure = startEngine();
            if (m_startFailure) {
                qCInfo(lcCapture) << "text recognition engine did not start:" << m_startFailure->description();
                return Failure{*m_startFailure};
            }
        }
        const QImage frame = prepareRecognitionFrame(image);
        m_engine->SetImage(frame.constBits(), frame.width(), frame.height(), 1, int(frame.bytesPerLine()));
        m_engine->SetSourceResolution(sourceResolutionPpi);
        if (m_engine->Recognize(nullptr) != 0) {
            m_engine->Clear();
            return Failure{TextRecognitionError::recognitionFailed(QStringLiteral("Tesseract gave up on it."))};
        }
        const std::unique_ptr<tesseract::ResultIterator> page(m_engine->GetIterator());
        QStringList lines = page ? readTextLines(*page, minimumLineConfidence) : QStringList();
        m_engine->Clear();
        return lines;
    } catch (const std::exception &error) {
        if (m_engine)
            m_engine->Clear();
        return Failure{TextRecognitionError::recognitionFailed(QString::fromLocal8Bit(error.what()))};
    }
}

} // namespace quillora
