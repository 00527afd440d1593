/*
 * Turns one frame into text and LaTeX by trying the strongest reader first and falling back step
 * by step. `extractFrameContent` prepares the picture once and hands it to one vision request
 * after another; `requestVision` does the work behind all three. Only when none of them replies
 * does control pass to `performOCR`, whose text then feeds `annotateOCRText`. Failures travel as
 * empty optionals, so a step that yields nothing leaves its field unset. The methods use members
 * after suspending, so the extractor must outlive the tasks it returns.
 */
#include "capture/framecontentextractor.h"

#include "ai/providers/aimanager.h"
#include "capture/annotationcleanup.h"
#include "capture/textrecognizer.h"
#include "capture/visionprompts.h"

#include <QCoroFuture>
#include <QtConcurrentRun>

#include <array>

namespace quillora {

namespace {

// A vision reply read into the frame's text and LaTeX; no answer for a failure.
std::optional<FrameContent> visionAnswer(const Result<QString, AIProviderError> &reply)
{
    // The reason for a failure ends here: callers see only that there was no answer and move on to
    // the next provider.
    if (!reply)
        return std::nullopt;
    return parseTextAndLatex(*reply);
}

} // namespace

QString FrameContentExtractor::analyseInstruction()
{
    return QStringLiteral("Analyze this video frame. Extract all text and mathematical notation.");
}

FrameContentExtractor::FrameContentExtractor(AIManager &ai, const SubjectManager &subjects,
                                             const FormulaCorrectionService &corrections, TextRecognizer &recognizer)
    : m_ai(ai), m_subjects(subjects), m_corrections(corrections), m_recognizer(recognizer)
{
}

QCoro::Task<FrameContent> FrameContentExtractor::extractFrameContent(QImage image, QByteArray png)
{
    // Decoding has to come first, because both the worker below and the later recognition take
    // their picture from `image`. If both arguments are empty, the image stays null.
    if (image.isNull() && !png.isEmpty())
        image = QImage::fromData(png, "PNG");
    // The lambda holds its own copy of the implicitly shared QImage, so the worker never touches
    // this coroutine's variable, which is still needed for `performOCR`.
    QFuture<std::optional<VisionImage>> preparing = QtConcurrent::run([image] { return prepareVisionImage(image); });
    const std::optional<VisionImage> sent = co_await preparing;
    // A picture that cannot be prepared ends the call with empty content; recognition is not tried
    // either.
    if (!sent)
        co_return FrameContent{};

    // One after another, in this order: the first answer ends the chain.
    using VisionRequest = QCoro::Task<std::optional<FrameContent>> (FrameContentExtractor::*)(VisionImage);
    // The table holds method pointers rather than tasks, because a QCoro task starts running as
    // soon as its coroutine is called. Three ready-made tasks would query all the providers at
    // once.
    const std::array<VisionRequest, 3> chain = {&FrameContentExtractor::requestGeminiVision,
                                                &FrameContentExtractor::requestAnthropicVision,
                                                &FrameContentExtractor::requestOpenAIVision};
    for (VisionRequest request : chain) {
        // `*sent` is copied for each request, since `requestVision` moves the Base64 text out of
        // its own copy and the next provider needs it intact.
        QCoro::Task<std::optional<FrameContent>> asking = (this->*request)(*sent);
        const std::optional<FrameContent> answer = co_await std::move(asking);
        if (answer)
            co_return *answer;
    }

    FrameContent content;
    QCoro::Task<std::optional<QString>> recognition = performOCR(std::move(image));
    content.text = co_await std::move(recognition);
    // Without recognised text there is nothing to annotate. If the annotation fails, the text is
    // still returned and only `latex` stays unset.
    if (content.text) {
        QCoro::Task<std::optional<QString>> annotating = annotateOCRText(*content.text);
        content.latex = co_await std::move(annotating);
    }
    co_return content;
}

QCoro::Task<std::optional<FrameContent>> FrameContentExtractor::requestGeminiVision(VisionImage image)
{
    QCoro::Task<std::optional<FrameContent>> asking = requestVision(m_ai.gemini(), std::move(image));
    co_return co_await std::move(asking);
}

QCoro::Task<std::optional<FrameContent>> FrameContentExtractor::requestAnthropicVision(VisionImage image)
{
    QCoro::Task<std::optional<FrameContent>> asking = requestVision(m_ai.anthropic(), std::move(image));
    co_return co_await std::move(asking);
}

QCoro::Task<std::optional<FrameContent>> FrameContentExtractor::requestOpenAIVision(VisionImage image)
{
    QCoro::Task<std::optional<FrameContent>> asking = requestVision(m_ai.openai(), std::move(image));
    co_return co_await std::move(asking);
}

QCoro::Task<std::optional<FrameContent>> FrameContentExtractor::requestVision(CloudProvider &provider,
                                                                             VisionImage image)
{
    QCoro::Task<Result<QString, AIProviderError>> asking =
        provider.generateWithImage(VisionPrompts(m_subjects, m_corrections).buildVisionSystemPrompt(),
                                   std::move(image.base64), std::move(image.mediaType), analyseInstruction());
    const Result<QString, AIProviderError> reply = co_await std::move(asking);
    co_return visionAnswer(reply);
}

QCoro::Task<std::optional<QString>> FrameContentExtractor::performOCR(QImage image)
{
    QCoro::Task<TextRecognitionResult> reading = m_recognizer.recognizeAsync(std::move(image));
    const TextRecognitionResult lines = co_await std::move(reading);
    if (!lines)
        co_return std::nullopt;
    // No lines, or a single empty one, join to an empty text and count as no text. Two empty lines
    // give "\n", which passes here and is stopped by the trim in `annotateOCRText`.
    QString text = lines->join(u'\n');
    if (text.isEmpty())
        co_return std::nullopt;
    co_return text;
}

QCoro::Task<std::optional<QString>> FrameContentExtractor::annotateOCRText(QString text)
{
    const QString recognised = text.trimmed();
    if (recognised.isEmpty())
        co_return std::nullopt;
    const QList<AIProvider *> providers = m_ai.listProviders();
    if (providers.isEmpty())
        co_return std::nullopt;
    // Only the first listed provider is asked. If it is the local model and would need a download,
    // or if its request fails, the method gives up without trying the next one.
    AIProvider *provider = providers.first();
    if (provider == &m_ai.local() && !m_ai.local().canAnswerWithoutDownload())
        co_return std::nullopt;

    QCoro::Task<Result<QString, AIProviderError>> generating =
        provider->generate(VisionPrompts(m_subjects, m_corrections).buildAnnotationSystemPrompt(), recognised);
    const Result<QString, AIProviderError> reply = co_await std::move(generating);
    if (!reply)
        co_return std::nullopt;
    const QString trimmed = reply->trimmed();
    if (trimmed.isEmpty())
        co_return std::nullopt;
    QString annotation = stripCategoryLabel(trimmed);
    // Tested after the label is stripped, because a reply consisting of nothing but a label leaves
    // an empty text. The second check gets the same trimmed text the provider was sent.
    if (annotation.isEmpty() || isSpuriousYearTable(annotation, recognised))
        co_return std::nullopt;
    co_return annotation;
}

} // namespace quillora
