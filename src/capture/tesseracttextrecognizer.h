#pragma once

#include "capture/textrecognizer.h"
#include "capture/workerthread.h"

#include <memory>
#include <optional>

namespace tesseract {
class TessBaseAPI;
}

namespace quillora {

// Reads frames with Tesseract's LSTM engine and its English data. The engine is
// made on the first call, on a thread of this object's own that alone uses it and
// ends it when this object goes; calls run there one after another.
class TesseractTextRecognizer final : public TextRecognizer {
public:
    // Lines read with less confidence than this (0 to 100) are dropped: on frames
    // without text the engine still "reads" textures and edges, with low confidence.
    static constexpr float minimumLineConfidence = 50.0F;

    TesseractTextRecognizer();
    ~TesseractTextRecognizer() override;

    // The one instance the application uses; it lives until the process exits.
    static TesseractTextRecognizer &shared();

    TextRecognitionResult recognize(const QImage &image) override;
    QCoro::Task<TextRecognitionResult> recognizeAsync(QImage image) override;

private:
    // Runs on m_worker only.
    TextRecognitionResult read(const QImage &image);
    std::optional<TextRecognitionError> startEngine();

    // Touched on m_worker only.
    std::unique_ptr<tesseract::TessBaseAPI> m_engine;
    std::optional<TextRecognitionError> m_startFailure;

    WorkerThread m_worker;
};

} // namespace quillora
