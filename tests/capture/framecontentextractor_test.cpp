#include "capture/framecontentextractor.h"

#include "ai/providers/aimanager.h"
#include "ai/providers/fakelocalmodelruntime.h"
#include "ai/providers/memorykeystore.h"
#include "capture/captureservice.h"
#include "capture/formulacorrectionservice.h"
#include "capture/pngencoding.h"
#include "capture/subjectmanager.h"
#include "capture/tesseracttextrecognizer.h"
#include "capture/textframes.h"
#include "capture/visionimage.h"
#include "capture/visionprompts.h"
#include "store/storefixture.h"
#include "support/localhttpserver.h"

#include <QCoroTask>
#include <QSettings>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <iostream>

#include <memory>
#include <vector>

namespace quillora {
namespace {

using nlohmann::json;
using test::FakeLocalModelRuntime;
using test::HttpRequest;
using test::HttpResponse;
using namespace Qt::Literals::StringLiterals;

const QString geminiPath = u"/v1beta/models/gemini-3.8-flash:generateContent"_s;
const QString anthropicPath = u"/v1/messages"_s;
const QString openaiPath = u"/v1/chat/completions"_s;
const std::string analyseInstruction = "Analyze this video frame. Extract all text and mathematical notation.";

// Successful replies in each API's own shape.
HttpResponse geminiAnswer(const std::string &text)
{
    const json reply = {{"candidates",
                         {{{"content", {{"role", "model"}, {"parts", {{{"text", text}}}}}}, {"finishReason", "STOP"}}}},
                        {"modelVersion", "gemini-3.8-flash"}};
    return HttpResponse::json(QByteArray::fromStdString(reply.dump()));
}

HttpResponse anthropicAnswer(const std::string &text)
{
    const json reply = {{"id", "msg_1"},
                        {"type", "message"},
                        {"role", "assistant"},
                        {"content", {{{"type", "text"}, {"text", text}}}},
                        {"stop_reason", "end_turn"}};
    return HttpResponse::json(QByteArray::fromStdString(reply.dump()));
}

HttpResponse openaiAnswer(const std::string &text)
{
    const json reply = {{"id", "chatcmpl-1"},
                        {"object", "chat.completion"},
                        {"choices",
                         {{{"index", 0}, {"message", {{"role", "assistant"}, {"content", text}}}, {"finish_reason", "stop"}}}}};
    return HttpResponse::json(QByteArray::fromStdString(reply.dump()));
}

// A text answer, which OpenAI is asked to stream: chunks, then [DONE].
HttpResponse openaiStreamedAnswer(const std::string &text)
{
    const json chunk = {{"object", "chat.completion.chunk"},
                        {"choices", {{{"index", 0}, {"delta", {{"content", text}}}, {"finish_reason", "stop"}}}}};
    return HttpResponse::ok(QByteArray::fromStdString("data: " + chunk.dump() + "\n\ndata: [DONE]\n\n"), "text/event-stream");
}

// A refusal no provider asks again, so each fails at once.
HttpResponse refusal()
{
    return HttpResponse::json(R"({"error":{"message":"The request was refused"}})", 400);
}

// The lines a recogniser "reads", set by the test.
class ScriptedRecognizer final : public TextRecognizer {
public:
    TextRecognitionResult recognize(const QImage &) override
    {
        ++calls;
        return result;
    }
    QCoro::Task<TextRecognitionResult> recognizeAsync(QImage image) override
    {
        TextRecognitionResult lines = recognize(image);
        co_return lines;
    }

    TextRecognitionResult result = QStringList{};
    int calls = 0;
};

// A small frame whose every pixel differs from its neighbours, so a decoded copy
// shows whether it is the same picture.
QImage gradientFrame()
{
    QImage image(48, 32, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 5, y * 7, (x * y) % 256));
    return image;
}

// The extractor over real providers that talk to a local server in the APIs'
// shapes, an in-memory key store, a local model runtime that answers at once and
// a real store for the corrections.
class ExtractorFixture : public test::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        QSettings settings;
        settings.setValue(GeminiProvider::kBaseUrlSetting, server.baseUrl());
        settings.setValue(AnthropicProvider::kBaseUrlSetting, server.baseUrl());
        settings.setValue(OpenAIProvider::kBaseUrlSetting, server.baseUrl());
        corrections = std::make_unique<FormulaCorrectionService>(*db);
        subjects = std::make_unique<SubjectManager>(std::make_unique<QSettings>());
        auto runtime = std::make_unique<FakeLocalModelRuntime>();
        local = runtime->state();
        ai = std::make_unique<AIManager>(keys, std::move(runtime));
    }

    void givenKeys(const std::vector<std::pair<QLatin1String, QString>> &stored)
    {
        for (QLatin1String account : {apikeyaccount::gemini, apikeyaccount::anthropic, apikeyaccount::openai})
            ASSERT_TRUE(keys.deleteAPIKey(account).ok());
        for (const auto &[account, key] : stored)
            ASSERT_TRUE(keys.saveAPIKey(account, key).ok());
    }

    QStringList requestedPaths() const
    {
        QStringList paths;
        for (const HttpRequest &request : server.requests())
            paths.append(request.path);
        return paths;
    }

    QString visionSystemText() const { return VisionPrompts(*subjects, *corrections).buildVisionSystemPrompt(); }
    QString annotationSystemText() const { return VisionPrompts(*subjects, *corrections).buildAnnotationSystemPrompt(); }

    // What the fake runtime answers to the annotation of `recognised`.
    QString localAnnotationOf(const QString &recognised) const
    {
        return QString::fromStdString(ai->local().modelId().toStdString() + "|" + annotationSystemText().toStdString() +
                                      "|" + recognised.toStdString());
    }

    test::LocalHttpServer server;
    MemoryKeyStore keys;
    std::unique_ptr<FormulaCorrectionService> corrections;
    std::unique_ptr<SubjectManager> subjects;
    std::shared_ptr<FakeLocalModelRuntime::State> local;
    std::unique_ptr<AIManager> ai;
};

class FrameContentExtractorTest : public ExtractorFixture {
protected:
    void SetUp() override
    {
        ExtractorFixture::SetUp();
        extractor = std::make_unique<FrameContentExtractor>(*ai, *subjects, *corrections, recognizer);
    }

    FrameContent extract(const QImage &frame)
    {
        const std::optional<QByteArray> png = encodePng(frame);
        EXPECT_TRUE(png);
        return QCoro::waitFor(extractor->extractFrameContent(frame, png.value_or(QByteArray())));
    }

    std::optional<QString> annotate(const QString &text) { return QCoro::waitFor(extractor->annotateOCRText(text)); }

    ScriptedRecognizer recognizer;
    std::unique_ptr<FrameContentExtractor> extractor;
};

TEST_F(FrameContentExtractorTest, AsksTheVisionProvidersOneAfterAnotherUntilOneAnswers)
{
    using Keys = std::vector<std::pair<QLatin1String, QString>>;
    const Keys allKeys = {{apikeyaccount::gemini, u"AIza-g"_s},
                          {apikeyaccount::anthropic, u"sk-ant-a"_s},
                          {apikeyaccount::openai, u"sk-o"_s}};
    HttpResponse geminiRefusal = HttpResponse::json(
        R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key.","status":"INVALID_ARGUMENT"}})", 400);
    HttpResponse silent = geminiAnswer("TEXT: too late");
    silent.delayMs = 3000;
    struct Case {
        const char *name;
        Keys keys;
        std::vector<std::pair<QString, HttpResponse>> replies;
        QStringList requested;
        FrameContent stored;
        int geminiTimeoutMs = 0; // 0: the provider's own
    };
    const Case cases[] = {
        {"only an OpenAI key",
         {{apikeyaccount::openai, u"sk-o"_s}},
         {{openaiPath, openaiAnswer("TEXT: Eigenvalues\nLATEX: $$Av = \\lambda v$$")}},
         {openaiPath},
         {u"Eigenvalues"_s, u"$$Av = \\lambda v$$"_s}},
        {"Gemini refuses with 400 and an error object",
         allKeys,
         {{geminiPath, geminiRefusal}, {anthropicPath, anthropicAnswer("TEXT: from Anthropic\nLATEX: none")}},
         {geminiPath, anthropicPath},
         {u"from Anthropic"_s, std::nullopt}},
        {"prose without headers ends the chain",
         allKeys,
         {{geminiPath, geminiAnswer("The slide shows a diagram of a cell.")}},
         {geminiPath},
         {}},
        {"a single letter, then LaTeX none",
         allKeys,
         {{geminiPath, geminiAnswer("TEXT: x\nLATEX: none")}},
         {geminiPath},
         {u"x"_s, std::nullopt}},
        {"a reply that is not JSON",
         allKeys,
         {{geminiPath, HttpResponse::ok("<html><body>Bad gateway</body></html>", "text/html")},
          {anthropicPath, anthropicAnswer("TEXT: read")}},
         {geminiPath, anthropicPath},
         {u"read"_s, std::nullopt}},
        {"an empty candidates array",
         allKeys,
         {{geminiPath, HttpResponse::json(R"({"candidates":[]})")},
          {anthropicPath, HttpResponse::json(R"({"content":[]})")},
          {openaiPath, openaiAnswer("LATEX: $$x$$")}},
         {geminiPath, anthropicPath, openaiPath},
         {std::nullopt, u"$$x$$"_s}},
        {"a time-out",
         allKeys,
         {{geminiPath, silent}, {anthropicPath, anthropicAnswer("TEXT: in time")}},
         {geminiPath, anthropicPath},
         {u"in time"_s, std::nullopt},
         150},
        {"a key holding a line break is skipped",
         {{apikeyaccount::gemini, u"AIza\nX-Injected: 1"_s}, {apikeyaccount::anthropic, u"sk-ant-a"_s}},
         {{geminiPath, geminiAnswer("TEXT: never")}, {anthropicPath, anthropicAnswer("TEXT: safe")}},
         {anthropicPath},
         {u"safe"_s, std::nullopt}},
        {"every provider fails and the frame shows no text",
         allKeys,
         {{geminiPath, refusal()}, {anthropicPath, refusal()}, {openaiPath, refusal()}},
         {geminiPath, anthropicPath, openaiPath},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        givenKeys(c.keys);
        for (const QString &path : {geminiPath, anthropicPath, openaiPath})
            server.setReply(path, refusal());
        for (const auto &[path, reply] : c.replies)
            server.setReply(path, reply);
        ai->gemini().http().setTimeout(c.geminiTimeoutMs ? std::chrono::milliseconds(c.geminiTimeoutMs)
                                                         : ProviderHttpClient::kDefaultTimeout);
        server.clearRequests();

        const FrameContent content = extract(gradientFrame());

        EXPECT_EQ(requestedPaths(), c.requested);
        EXPECT_EQ(content.text, c.stored.text);
        EXPECT_EQ(content.latex, c.stored.latex);
        EXPECT_EQ(local->requestCount(), 0) << "no annotation without recognised text";
    }
}

TEST_F(FrameContentExtractorTest, EachVisionRequestCarriesTheFrameAndThePromptsInItsApisShape)
{
    givenKeys({{apikeyaccount::gemini, u"AIza-g"_s}, {apikeyaccount::anthropic, u"sk-ant-a"_s}, {apikeyaccount::openai, u"sk-o"_s}});
    server.setReply(geminiPath, refusal());
    server.setReply(anthropicPath, refusal());
    server.setReply(openaiPath, openaiAnswer("TEXT: t"));
    const QImage frame = gradientFrame();
    const QByteArray png = *encodePng(frame);

    ASSERT_EQ(QCoro::waitFor(extractor->extractFrameContent(frame, png)).text, u"t"_s);

    ASSERT_EQ(requestedPaths(), (QStringList{geminiPath, anthropicPath, openaiPath}));
    const std::string system = visionSystemText().toStdString();
    ASSERT_TRUE(visionSystemText().startsWith(u"You are analyzing a video frame from a lecture or tutorial."_s));
    const std::string data = png.toBase64().toStdString();
    const json expectedBodies[] = {
        {{"system_instruction", {{"parts", {{{"text", system}}}}}},
         {"contents",
          {{{"role", "user"},
            {"parts", {{{"inline_data", {{"mime_type", "image/png"}, {"data", data}}}}, {{"text", analyseInstruction}}}}}}}},
        {{"model", "claude-sonnet-5-5"},
         {"max_tokens", 4096},
         {"system", system},
         {"messages",
          {{{"role", "user"},
            {"content",
             {{{"type", "image"}, {"source", {{"type", "base64"}, {"media_type", "image/png"}, {"data", data}}}},
              {{"type", "text"}, {"text", analyseInstruction}}}}}}}},
        {{"model", "gpt-6.2-sol"},
         {"messages",
          {{{"role", "system"}, {"content", system}},
           {{"role", "user"},
            {"content",
             {{{"type", "image_url"}, {"image_url", {{"url", "data:image/png;base64," + data}}}},
              {{"type", "text"}, {"text", analyseInstruction}}}}}}},
         {"max_completion_tokens", 4096}},
    };
    const QList<HttpRequest> requests = server.requests();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(requests[i].path.toStdString());
        EXPECT_EQ(requests[i].method, "POST");
        EXPECT_EQ(requests[i].header("Content-Type"), "application/json");
        EXPECT_EQ(json::parse(requests[i].body.toStdString()), expectedBodies[i]);
    }
    // The Gemini key travels in its header, never in the address.
    EXPECT_EQ(requests[0].header("x-goog-api-key"), "AIza-g");
    EXPECT_TRUE(requests[0].query.isEmpty()) << requests[0].query.toStdString();
    EXPECT_EQ(requests[1].header("x-api-key"), "sk-ant-a");
    EXPECT_EQ(requests[1].header("anthropic-version"), "2023-06-01");
    EXPECT_EQ(requests[2].header("Authorization"), "Bearer sk-o");

    // What arrives decodes to the frame's own pixels.
    const std::string sent = json::parse(requests[0].body.toStdString())["contents"][0]["parts"][0]["inline_data"]["data"];
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(sent), QByteArray::AbortOnBase64DecodingErrors);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(QImage::fromData(*decoded, "PNG").convertToFormat(frame.format()), frame);
}

// A 4K screen of fine detail: every pixel differs from its neighbours, as on a slide of
// small text, so the encoded frame is as large as a real one gets.
QImage detailedFrame(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 state = 2463534242u;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            line[x] = qRgb(int(state & 0x3f) + (x * 160 / width), int((state >> 8) & 0x3f) + 96, int((state >> 16) & 0x3f) + 64);
        }
    }
    return image;
}

TEST_F(FrameContentExtractorTest, AFrameLargerThanTheServicesReadIsSentScaledAndWithinTheirSizeLimit)
{
    givenKeys({{apikeyaccount::gemini, u"AIza-g"_s}, {apikeyaccount::anthropic, u"sk-ant-a"_s}, {apikeyaccount::openai, u"sk-o"_s}});
    server.setReply(geminiPath, refusal());
    server.setReply(anthropicPath, refusal());
    server.setReply(openaiPath, openaiAnswer("TEXT: t"));
    const QImage frame = detailedFrame(3840, 2160);
    const QByteArray png = *encodePng(frame);

    ASSERT_EQ(QCoro::waitFor(extractor->extractFrameContent(frame, png)).text, u"t"_s);

    const QList<HttpRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    const qsizetype whole = png.toBase64().size();
    for (const HttpRequest &request : requests) {
        SCOPED_TRACE(request.path.toStdString());
        const std::string body = request.body.toStdString();
        EXPECT_LT(request.body.size(), kVisionMaxBase64Bytes + 64 * 1024);
        // The image is the Base64 run of the body: from after the data's opening quote or comma.
        const std::string marker = request.path == openaiPath ? ";base64," : "\"data\":\"";
        const size_t start = body.find(marker) + marker.size();
        const std::string data = body.substr(start, body.find('"', start) - start);
        EXPECT_LE(qsizetype(data.size()), kVisionMaxBase64Bytes);
        const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(data), QByteArray::AbortOnBase64DecodingErrors);
        ASSERT_TRUE(decoded);
        const QImage sent = QImage::fromData(*decoded);
        EXPECT_EQ(sent.size(), QSize(1568, 882));
        RecordProperty("request_bytes", int(request.body.size()));
    }
    RecordProperty("whole_frame_base64_bytes", int(whole));
    std::cout << "A 4K frame: " << whole << " bytes of Base64 whole, " << requests.first().body.size()
              << " bytes in the request sent\n";
    EXPECT_GT(whole, kVisionMaxBase64Bytes) << "the frame must be one the services would refuse whole";
}

TEST_F(FrameContentExtractorTest, EveryRequestReadsTheSubjectsAndCorrectionsAfresh)
{
    givenKeys({{apikeyaccount::gemini, u"AIza-g"_s}});
    server.setReply(geminiPath, geminiAnswer("TEXT: a"));
    const auto systemTextOf = [](const HttpRequest &request) {
        return json::parse(request.body.toStdString())["system_instruction"]["parts"][0]["text"].get<std::string>();
    };

    extract(gradientFrame());
    corrections->recordCorrection(u"x2 + y2"_s, u"$$x2 + y2$$"_s, u"$$x^2 + y^2$$"_s, u"video"_s);
    subjects->setActiveSubject(Subject::programming);
    extract(gradientFrame());

    const QList<HttpRequest> requests = server.requestsTo(geminiPath);
    ASSERT_EQ(requests.size(), 2);
    const std::string first = systemTextOf(requests[0]);
    const std::string second = systemTextOf(requests[1]);
    EXPECT_EQ(first.find("$$x^2 + y^2$$"), std::string::npos);
    EXPECT_NE(second.find("  Correct output: $$x^2 + y^2$$\n"), std::string::npos) << second;
    EXPECT_NE(second.find("Subject context: " + subjectPromptHint(Subject::programming).toStdString() + "\n"),
              std::string::npos);
    EXPECT_EQ(second, visionSystemText().toStdString());
}

TEST_F(FrameContentExtractorTest, AnImageThatCannotBeEncodedIsNeitherSentNorRead)
{
    givenKeys({{apikeyaccount::gemini, u"AIza-g"_s}});
    server.setReply(geminiPath, geminiAnswer("TEXT: never"));
    recognizer.result = QStringList{u"never"_s};

    const FrameContent content = QCoro::waitFor(extractor->extractFrameContent(QImage(), QByteArray()));

    EXPECT_EQ(content, FrameContent{});
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(recognizer.calls, 0);
}

TEST_F(FrameContentExtractorTest, WithoutCloudKeysTheRecognisedTextIsAnnotatedByALocalModelAtHand)
{
    recognizer.result = QStringList{u"  x + y = 3"_s, u"2x - y = 0  "_s};

    const FrameContent content = extract(gradientFrame());

    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(content.text, u"  x + y = 3\n2x - y = 0  "_s);
    ASSERT_EQ(local->requestCount(), 1);
    EXPECT_EQ(local->requests[0].instructions, annotationSystemText().toStdString());
    EXPECT_EQ(local->requests[0].message, "x + y = 3\n2x - y = 0");
    EXPECT_EQ(content.latex, localAnnotationOf(u"x + y = 3\n2x - y = 0"_s));
}

TEST_F(FrameContentExtractorTest, ALocalModelThatWouldHaveToBeFetchedIsNeverAsked)
{
    local->hasModelFiles = false;
    recognizer.result = QStringList{u"E = mc^2"_s};

    const FrameContent content = extract(gradientFrame());

    EXPECT_EQ(content.text, u"E = mc^2"_s);
    EXPECT_FALSE(content.latex);
    EXPECT_EQ(local->loadCount(), 0);
    EXPECT_EQ(local->requestCount(), 0);
}

TEST_F(FrameContentExtractorTest, RecognitionGivesTheLinesJoinedOrNothing)
{
    struct Case {
        const char *name;
        TextRecognitionResult lines;
        std::optional<QString> text;
    };
    const Case cases[] = {
        {"lines in order", QStringList{u"first"_s, u"second"_s}, u"first\nsecond"_s},
        {"no line", QStringList{}, std::nullopt},
        {"one empty line", QStringList{QString()}, std::nullopt},
        {"a failure", Failure{TextRecognitionError::recognitionFailed(u"engine error"_s)}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        recognizer.result = c.lines;
        EXPECT_EQ(QCoro::waitFor(extractor->performOCR(gradientFrame())), c.text);
    }
}

TEST_F(FrameContentExtractorTest, AnAnnotationThatIsEmptyOnlyALabelOrAYearTableIsDropped)
{
    struct Case {
        const char *name;
        QString recognised;
        std::string answer;
        std::string failure;
        std::optional<QString> annotation;
    };
    const Case cases[] = {
        {"a category label alone", u"Slide"_s, "PLAIN TEXT", "", std::nullopt},
        {"a label line before the formula", u"x2"_s, "**Formula:**\n$$x^2$$\n", "", u"$$x^2$$"_s},
        {"blank", u"Slide"_s, " \n\t ", "", std::nullopt},
        {"a provider failure", u"Slide"_s, "", "The on-device model failed: out of memory", std::nullopt},
        {"a table of a chart's years", u"Output\n1990\n2000\n2010"_s,
         "\\begin{tabular}{ccc} 1990 & 2000 & 2010 \\end{tabular}", "", std::nullopt},
        {"a table beside an equation", u"y = 1990 + 2000 + 2010"_s, "\\begin{tabular}{c} y \\end{tabular}", "",
         u"\\begin{tabular}{c} y \\end{tabular}"_s},
        {"prose, trimmed", u"Newton"_s, "\n  Newton's second law  \n", "", u"Newton's second law"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        local->answer = c.answer;
        local->failAnswersWith = c.failure;
        EXPECT_EQ(annotate(c.recognised), c.annotation);
    }
}

TEST_F(FrameContentExtractorTest, RecognisedTextOfSpacesAndLineBreaksIsNotSent)
{
    for (const QString &text : {QString(), u"   "_s, u" \n\r\n\t \n"_s}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(annotate(text));
    }
    recognizer.result = QStringList{u"  "_s, u""_s, u"\t"_s};
    EXPECT_EQ(extract(gradientFrame()).latex, std::nullopt);
    EXPECT_EQ(local->requestCount(), 0);
    EXPECT_EQ(local->loadCount(), 0);
}

TEST_F(FrameContentExtractorTest, TheAnnotationAsksTheFirstUsableProvider)
{
    givenKeys({{apikeyaccount::anthropic, u"sk-ant-a"_s}, {apikeyaccount::openai, u"sk-o"_s}});
    server.setReply(openaiPath, openaiStreamedAnswer("CODE\n```python\nprint(1)\n```"));

    EXPECT_EQ(annotate(u"  print(1)\n"_s), u"```python\nprint(1)\n```"_s);

    ASSERT_EQ(requestedPaths(), QStringList{openaiPath});
    const json body = json::parse(server.requests().first().body.toStdString());
    EXPECT_EQ(body["messages"][0]["content"], annotationSystemText().toStdString());
    EXPECT_EQ(body["messages"][1]["content"], "print(1)");
    EXPECT_EQ(local->requestCount(), 0);
}

// Captures stored through the capture service, with this computer's recogniser
// reading drawn slides.
class CaptureWithExtractionTest : public ExtractorFixture {
protected:
    static void SetUpTestSuite() { recognizer = new TesseractTextRecognizer; }
    static void TearDownTestSuite()
    {
        delete recognizer;
        recognizer = nullptr;
    }

    void SetUp() override
    {
        ExtractorFixture::SetUp();
        service = std::make_unique<CaptureService>(
            *db, std::make_shared<FrameContentExtractor>(*ai, *subjects, *corrections, *recognizer));
        ASSERT_TRUE(db->insertVideo(Video{u"video"_s, u"/videos/video.mp4"_s, u"video"_s, 0, 0, 1, 1, std::nullopt}).ok());
    }

    static QImage slide()
    {
        return test::drawSlide(QSize(900, 240), {u"Eigenvalues and eigenvectors"_s, u"Every matrix has a trace"_s});
    }

    // The slide's lines as the recogniser reads them on its own.
    static QString recognisedSlide()
    {
        const TextRecognitionResult lines = recognizer->recognize(slide());
        EXPECT_TRUE(lines.ok());
        return lines.ok() ? lines->join(u'\n') : QString();
    }

    CapturedFrame storedRow()
    {
        const auto rows = db->fetchCapturedFrames(u"video"_s);
        EXPECT_TRUE(rows.ok() && rows->size() == 1);
        return rows.ok() && rows->size() == 1 ? rows->front() : CapturedFrame{};
    }

    static TesseractTextRecognizer *recognizer;
    std::unique_ptr<CaptureService> service;
};

TesseractTextRecognizer *CaptureWithExtractionTest::recognizer = nullptr;

TEST_F(CaptureWithExtractionTest, WithAITheRowHoldsGeminisTextAndLatex)
{
    givenKeys({{apikeyaccount::gemini, u"AIza-g"_s}});
    server.setReply(geminiPath, geminiAnswer("TEXT: Eigenvalues and eigenvectors\nLATEX: $$\\det(A - \\lambda I) = 0$$"));

    ASSERT_TRUE(QCoro::waitFor(service->captureFrame(slide(), u"video"_s, 42, true)));

    const CapturedFrame row = storedRow();
    EXPECT_EQ(row.ocrText, u"Eigenvalues and eigenvectors"_s);
    EXPECT_EQ(row.annotation, u"$$\\det(A - \\lambda I) = 0$$"_s);
    // One encoding serves the file and the request.
    ASSERT_EQ(server.requestCount(), 1);
    const std::string sent =
        json::parse(server.requests().first().body.toStdString())["contents"][0]["parts"][0]["inline_data"]["data"];
    EXPECT_EQ(QByteArray::fromStdString(sent), test::readFile(row.imagePath).toBase64());
}

TEST_F(CaptureWithExtractionTest, WithoutAIOnlyTheRecognisedTextIsStored)
{
    givenKeys({{apikeyaccount::gemini, u"AIza-g"_s}});
    server.setReply(geminiPath, geminiAnswer("TEXT: never"));

    ASSERT_TRUE(QCoro::waitFor(service->captureFrame(slide(), u"video"_s, 42, false)));

    const CapturedFrame row = storedRow();
    ASSERT_TRUE(row.ocrText);
    EXPECT_TRUE(row.ocrText->contains(u"Eigenvalues"_s)) << row.ocrText->toStdString();
    EXPECT_EQ(row.ocrText, recognisedSlide());
    EXPECT_FALSE(row.annotation);
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(local->requestCount(), 0);
}

TEST_F(CaptureWithExtractionTest, WithoutCloudKeysTheSlideIsReadHereAndAnnotatedLocally)
{
    ASSERT_TRUE(QCoro::waitFor(service->captureFrame(slide(), u"video"_s, 42, true)));

    const CapturedFrame row = storedRow();
    EXPECT_EQ(server.requestCount(), 0);
    const QString recognised = recognisedSlide();
    EXPECT_EQ(row.ocrText, recognised);
    EXPECT_EQ(row.annotation, localAnnotationOf(recognised.trimmed()));
}

TEST_F(CaptureWithExtractionTest, WithoutTheLocalModelAtHandTheCaptureIsStoredWithoutAnnotation)
{
    local->hasModelFiles = false;

    ASSERT_TRUE(QCoro::waitFor(service->captureFrame(slide(), u"video"_s, 42, true)));

    const CapturedFrame row = storedRow();
    EXPECT_EQ(row.ocrText, recognisedSlide());
    EXPECT_FALSE(row.annotation);
    EXPECT_EQ(local->loadCount(), 0);
}

} // namespace
} // namespace quillora
