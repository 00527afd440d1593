#pragma once

#include "capture/frametextreader.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>

#include <optional>

namespace quillora {

class AIManager;
class FormulaCorrectionService;
class SubjectManager;
class TextRecognizer;

// Reads captured frames: the cloud models that read images are asked one after
// another (Gemini, Anthropic, OpenAI) and the first answer stands; when none
// answers, this computer's recogniser reads the text and the first usable text
// provider annotates it. Keys, subjects and corrections are read afresh on every
// call. GUI thread only; encoding, Base64 and the request bodies are made on
// worker threads, so playback never stalls behind a capture.
class FrameContentExtractor final : public FrameTextReader {
public:
    // The user's part of every image request, after the image.
    static QString analyseInstruction();

    FrameContentExtractor(AIManager &ai, const SubjectManager &subjects, const FormulaCorrectionService &corrections,
                          TextRecognizer &recognizer);

    // `png` may be empty; the image is then encoded here.
    QCoro::Task<FrameContent> extractFrameContent(QImage image, QByteArray png) override;
    QCoro::Task<std::optional<QString>> performOCR(QImage image) override;
    // Asks the local model only when it answers without a download: a capture must
    // not start fetching a model of a gigabyte or more that nobody asked for.
    QCoro::Task<std::optional<QString>> annotateOCRText(QString text) override;

    // One provider's reading of a frame (`pngBase64`: standard Base64 of its PNG);
    // none without a usable key, on any failure, or without an answer where the
    // API puts it. An answer without "TEXT:" or "LATEX:" is still an answer.
    QCoro::Task<std::optional<FrameContent>> requestGeminiVision(QByteArray pngBase64);
    QCoro::Task<std::optional<FrameContent>> requestAnthropicVision(QByteArray pngBase64);
    QCoro::Task<std::optional<FrameContent>> requestOpenAIVision(QByteArray pngBase64);

private:
    AIManager &m_ai;
    const SubjectManager &m_subjects;
    const FormulaCorrectionService &m_corrections;
    TextRecognizer &m_recognizer;
};

} // namespace quillora
