#pragma once

#include "capture/frametextreader.h"
#include "capture/visionimage.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>

#include <optional>

namespace quillora {

class AIManager;
class CloudProvider;
class FormulaCorrectionService;
class SubjectManager;
class TextRecognizer;

// Reads captured frames: the cloud models that read images are asked one after
// another (Gemini, Anthropic, OpenAI) and the first answer stands; when none
// answers, this computer's recogniser reads the text and the first usable text
// provider annotates it. Keys, subjects and corrections are read afresh on every
// call. GUI thread only; scaling, encoding, Base64 and the request bodies are made
// on worker threads, so playback never stalls behind a capture. What is sent is
// scaled to the providers' limits (`prepareVisionImage`); the stored capture is not.
class FrameContentExtractor final : public FrameTextReader {
public:
    // The user's part of every image request, after the image.
    static QString analyseInstruction();

    FrameContentExtractor(AIManager &ai, const SubjectManager &subjects, const FormulaCorrectionService &corrections,
                          TextRecognizer &recognizer);

    // `png`, the stored capture's bytes, stands in for a null `image`.
    QCoro::Task<FrameContent> extractFrameContent(QImage image, QByteArray png) override;
    QCoro::Task<std::optional<QString>> performOCR(QImage image) override;
    // Asks the local model only when it answers without a download: a capture must
    // not start fetching a model of a gigabyte or more that nobody asked for.
    QCoro::Task<std::optional<QString>> annotateOCRText(QString text) override;

    // One provider's reading of a frame; none without a usable key, on any failure,
    // or without an answer where the API puts it. An answer without "TEXT:" or
    // "LATEX:" is still an answer.
    QCoro::Task<std::optional<FrameContent>> requestGeminiVision(VisionImage image);
    QCoro::Task<std::optional<FrameContent>> requestAnthropicVision(VisionImage image);
    QCoro::Task<std::optional<FrameContent>> requestOpenAIVision(VisionImage image);

private:
    QCoro::Task<std::optional<FrameContent>> requestVision(CloudProvider &provider, VisionImage image);

    AIManager &m_ai;
    const SubjectManager &m_subjects;
    const FormulaCorrectionService &m_corrections;
    TextRecognizer &m_recognizer;
};

} // namespace quillora
