/*
 * Tests SynthesisService against scripted providers and the fixture's database. A test queues
 * answers or errors on the fake providers, runs runDeepAnalysis or compileDocument to its end
 * through awaitTask, then checks the recorded prompts, the status text, the returned value and the
 * rows saved. The fixture offers two providers, and a second one that stays unasked shows that the
 * service turns to the first alone. clusterPromptBlock, which writes a cluster into the document
 * prompt, is tested by itself. The last test replaces the scripted providers with an AIManager and
 * a fake local model.
 */
#include "ai/providers/memorykeystore.h"
#include "ai/synthesis/synthesisprompts.h"
#include "ai/synthesis/synthesisservice.h"

#include "store/recordstamps.h"
#include "store/storefixture.h"
#include "ai/awaittask.h"
#include "ai/providers/fakelocalmodelruntime.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>

namespace quillora {
namespace {

// Answers each request with the next queued result, after a real suspension, and
// remembers what it was asked.
class FakeProvider : public AIProvider {
public:
    struct Request {
        QString system;
        QString prompt;
    };

    QString name() const override { return QStringLiteral("Fake"); }
    bool isConfigured() const override { return true; }

    // Both strings are taken by value, so the coroutine keeps them alive across its suspension.
    QCoro::Task<Result<QString, AIProviderError>> generate(QString system, QString prompt) override
    {
        requests.push_back({system, prompt});
        // The hook runs while the service is waiting on this call, so a test can read isProcessing
        // or even destroy the service in mid-request.
        if (onRequest)
            onRequest();
        // A request with no answer queued fails as an invalid response, and front is never called
        // on an empty deque.
        Result<QString, AIProviderError> answer = Failure{AIProviderError::invalidResponse()};
        // Answers leave in the order they were queued. One is taken before the pause, so
        // overlapping requests would still be served in the order they were made.
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        QCoro::Task<> pausing = QCoro::sleepFor(std::chrono::milliseconds(1));
        co_await std::move(pausing);
        co_return answer;
    }

    void answerWith(const QString &text) { answers.push_back(text); }
    void failWith(const AIProviderError &error) { answers.push_back(Failure{error}); }

    std::vector<Request> requests;
    std::deque<Result<QString, AIProviderError>> answers;
    std::function<void()> onRequest;
};

// The type is fixed to factual. Without a timestamp the field stays empty, and the saved JSON then
// has no timestampSeconds key.
ClusterClaim claim(const QString &text, const QString &videoId, const QString &videoTitle,
                   std::optional<double> timestampSeconds = std::nullopt)
{
    return ClusterClaim{text, QStringLiteral("factual"), videoId, videoTitle, timestampSeconds};
}

// Leaving out the decision makes an undecided cluster, which the prompt shows as keep but the
// saved JSON keeps apart by omitting userDecision.
TopicCluster cluster(const QString &id, const QString &topic, ClusterClassification classification,
                     std::vector<ClusterClaim> claims, std::optional<ClusterDecision> decision = std::nullopt)
{
    return TopicCluster{id, topic, classification, std::move(claims), decision};
}

Brief briefOf(const QString &id, const QString &videoId)
{
    Brief brief;
    brief.id = id;
    brief.videoId = videoId;
    return brief;
}

// The wording is spelled out in full, so a change to the service's prompt makes the test fail
// until this text is changed too. The service adds kJSONOnlyInstruction after it.
const QString kDeepAnalysisSystem = QStringLiteral(
    "Classify the relationship between these claims from different videos.\n"
    "Return a JSON object with: {\"classification\": \"consensus\" | \"contested\" | \"single_source\"}\n"
    "- \"consensus\" if claims broadly agree\n"
    "- \"contested\" if claims disagree or present conflicting views\n"
    "- \"single_source\" if only one perspective is represented");

const QString kDocumentSystem = QStringLiteral(
    "Generate a comprehensive research document synthesizing claims from multiple video sources.\n"
    "Each claim must be cited with its source video title.\n"
    "For \"contested\" topics, present both sides explicitly.\n"
    "For \"merge\" decisions, combine into a single coherent paragraph.\n"
    "For \"contrast\" decisions, present as opposing viewpoints.\n"
    "Output as markdown.\n"
    "Write in the same language as the claims (e.g. Spanish if they are in Spanish).");

class SynthesisServiceTest : public test::StoreTest {
protected:
    // The callback returns pointers to the fixture's own providers, so they must outlive the
    // service. A service local to the test body meets this.
    std::unique_ptr<SynthesisService> makeService()
    {
        return std::make_unique<SynthesisService>(
            [this] { return QList<AIProvider *>{&first, &second}; }, *db);
    }

    FakeProvider first;
    FakeProvider second;
};

// Records each status as it is set, since the spy sees only that it changed.
struct StatusLog {
    // The lambda holds this, and the connection ends with the service and not with the log. The
    // log must therefore stay in place, neither moved nor destroyed, while the service can still
    // emit.
    explicit StatusLog(SynthesisService &service)
    {
        QObject::connect(&service, &SynthesisService::statusChanged, &service,
                         [this, &service] { statuses.append(service.status()); });
    }
    QStringList statuses;
};

TEST_F(SynthesisServiceTest, DeepAnalysisAsksOnlyClustersOfTwoClaimsAndCountsThemAll)
{
    // The first cluster has one claim and nothing to compare it with, so no request is made for it
    // and its classification stays.
    const std::vector<TopicCluster> clusters{
        cluster("A", "Alone", ClusterClassification::Consensus, {claim("only claim", "v1", "Video One")}),
        cluster("B", "Inflation", ClusterClassification::Consensus,
                {claim("inflation rises", "v1", "Video One", 3), claim("inflation falls", "v2", "Video Two"),
                 claim("inflation stays", "v2", "Video Two")},
                ClusterDecision::Merge),
        cluster("C", "Wages", ClusterClassification::Contested,
                {claim("wages rise", "v1", "Video One"), claim("wages fall", "v2", "Video Two")}),
    };
    // The answers go to Inflation and Wages in that order. The second is wrapped in a code fence,
    // which has to be removed before the JSON is decoded.
    first.answerWith(QStringLiteral(R"({"classification": "contested"})"));
    first.answerWith(QStringLiteral("```json\n{\"classification\": \"single_source\"}\n```"));
    std::unique_ptr<SynthesisService> service = makeService();
    StatusLog log(*service);
    QSignalSpy processing(service.get(), &SynthesisService::isProcessingChanged);
    QList<bool> processingAtRequest;
    first.onRequest = [&] { processingAtRequest.append(service->isProcessing()); };

    const std::vector<TopicCluster> analysed = test::awaitTask(service->runDeepAnalysis(clusters));

    ASSERT_EQ(first.requests.size(), 2u);
    EXPECT_EQ(first.requests[0].system, kDeepAnalysisSystem + kJSONOnlyInstruction);
    // Claims are numbered from 1 and carry the video title; the timestamp of 3 on the first claim
    // does not appear.
    EXPECT_EQ(first.requests[0].prompt, QStringLiteral("Claims about 'Inflation':\n"
                                                       "[1] (Video One): inflation rises\n"
                                                       "[2] (Video Two): inflation falls\n"
                                                       "[3] (Video Two): inflation stays"));
    EXPECT_EQ(first.requests[1].prompt, QStringLiteral("Claims about 'Wages':\n"
                                                       "[1] (Video One): wages rise\n"
                                                       "[2] (Video Two): wages fall"));
    EXPECT_TRUE(second.requests.empty());
    // The numbers are the position among all three clusters, so the skipped first one makes the
    // count begin at 2/3.
    EXPECT_EQ(log.statuses, (QStringList{"Running deep analysis...", "Analyzing cluster 2/3: Inflation",
                                         "Analyzing cluster 3/3: Wages", "Deep analysis complete"}));
    EXPECT_EQ(processingAtRequest, (QList<bool>{true, true}));
    EXPECT_EQ(processing.size(), 2);
    EXPECT_FALSE(service->isProcessing());

    ASSERT_EQ(analysed.size(), 3u);
    EXPECT_EQ(analysed[0].classification, ClusterClassification::Consensus);
    // Inflation starts as consensus and Wages as contested, so the two new values can have come
    // only from the answers.
    EXPECT_EQ(analysed[1].classification, ClusterClassification::Contested);
    EXPECT_EQ(analysed[2].classification, ClusterClassification::SingleSource);
    // The result keeps the order and length of the input, and nothing but the classification may
    // differ, so the merge decision on Inflation survives. Claims are compared by number, not by
    // content.
    for (std::size_t i = 0; i < analysed.size(); ++i) {
        EXPECT_EQ(analysed[i].id, clusters[i].id);
        EXPECT_EQ(analysed[i].topic, clusters[i].topic);
        EXPECT_EQ(analysed[i].claims.size(), clusters[i].claims.size());
        EXPECT_EQ(analysed[i].userDecision, clusters[i].userDecision);
    }
}

TEST_F(SynthesisServiceTest, AnswersThatNameNoClassificationExactlyChangeNothingAndFailuresAreCounted)
{
    const QString complete = QStringLiteral("Deep analysis complete");
    const QString noneAnalysed = QStringLiteral("Deep analysis failed: could not analyse any of the 2 clusters \u2014 ");
    struct Case {
        const char *name;
        std::optional<QString> answer; // none: the request fails with a rate limit
        QString status;                // the last status, or how it starts
    };
    // The first four decode to text that matches no classification exactly. This counts as
    // analysed, leaves the cluster as it was and ends in the plain completion status.
    const Case cases[] = {
        {"wrong case", QStringLiteral(R"({"classification": "Contested"})"), complete},
        {"upper case", QStringLiteral(R"({"classification": "CONSENSUS"})"), complete},
        {"a hyphen", QStringLiteral(R"({"classification": "single-source"})"), complete},
        {"surrounding space", QStringLiteral(R"({"classification": " contested"})"), complete},
        // Answers that do not decode, and failed requests, are clusters not analysed.
        {"prose", QStringLiteral("They are contested."), noneAnalysed},
        {"not text", QStringLiteral(R"({"classification": 2})"), noneAnalysed},
        {"no key", QStringLiteral(R"({"label": "contested"})"), noneAnalysed},
        {"rate limited", std::nullopt, noneAnalysed + QStringLiteral("Rate limited (429)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        first.requests.clear();
        first.answers.clear();
        // The two start values differ, so a loosely matched answer would show: taking "Contested"
        // would change Wages, and taking "CONSENSUS" would change Prices.
        const std::vector<TopicCluster> clusters{
            cluster("A", "Wages", ClusterClassification::Consensus,
                    {claim("wages rise", "v1", "Video One"), claim("wages fall", "v2", "Video Two")}),
            cluster("B", "Prices", ClusterClassification::Contested,
                    {claim("prices rise", "v1", "Video One"), claim("prices fall", "v2", "Video Two")}),
        };
        for (int i = 0; i < 2; ++i) {
            if (c.answer)
                first.answerWith(*c.answer);
            else
                first.failWith(AIProviderError::httpError(429, QStringLiteral("slow down")));
        }
        std::unique_ptr<SynthesisService> service = makeService();
        const std::vector<TopicCluster> analysed = test::awaitTask(service->runDeepAnalysis(clusters));

        EXPECT_EQ(first.requests.size(), 2u);
        EXPECT_TRUE(second.requests.empty());
        ASSERT_EQ(analysed.size(), 2u);
        EXPECT_EQ(analysed[0].classification, ClusterClassification::Consensus);
        EXPECT_EQ(analysed[1].classification, ClusterClassification::Contested);
        // A prefix is enough for the failures, whose reason after the dash varies.
        EXPECT_TRUE(service->status().startsWith(c.status)) << service->status().toStdString();
        // For the completed cases the whole status must match, since a prefix test would also
        // accept extra text after it.
        EXPECT_TRUE(c.status != complete || service->status() == complete) << service->status().toStdString();
        EXPECT_FALSE(service->isProcessing());
    }
}

TEST_F(SynthesisServiceTest, TheLastStatusCountsTheClustersNotAnalysedAndGivesTheFirstReason)
{
    const auto pair = [](const QString &id, const QString &topic) {
        return cluster(id, topic, ClusterClassification::Consensus,
                       {claim(topic + " rise", "v1", "Video One"), claim(topic + " fall", "v2", "Video Two")});
    };
    std::vector<TopicCluster> clusters{pair("A", "Wages"), pair("B", "Prices"), pair("C", "Rents"),
                                       cluster("D", "Alone", ClusterClassification::Consensus,
                                               {claim("only claim", "v1", "Video One")})};
    // The queue serves Wages, Prices and Rents in turn, so the first and third fail, for different
    // reasons.
    first.failWith(AIProviderError::network(QStringLiteral("Could not connect to api.example: Connection refused")));
    first.answerWith(QStringLiteral(R"({"classification": "contested"})"));
    first.failWith(AIProviderError::httpError(500, QStringLiteral("overloaded")));
    std::unique_ptr<SynthesisService> service = makeService();

    const std::vector<TopicCluster> analysed = test::awaitTask(service->runDeepAnalysis(clusters));

    // Three clusters were asked, as Alone has a single claim, so the count is 2 of 3 and not 2 of
    // 4. The reason is that of the first failure; the later error 500 is not mentioned.
    EXPECT_EQ(service->status(), QStringLiteral("Deep analysis finished, but 2 of 3 clusters could not be analysed "
                                                "and keep their classification \u2014 Could not connect to "
                                                "api.example: Connection refused"));
    ASSERT_EQ(analysed.size(), 4u);
    EXPECT_EQ(analysed[0].classification, ClusterClassification::Consensus);
    EXPECT_EQ(analysed[1].classification, ClusterClassification::Contested);
    EXPECT_EQ(analysed[2].classification, ClusterClassification::Consensus);

    // One cluster to ask, and it fails.
    first.failWith(AIProviderError::httpError(401, QStringLiteral("bad key")));
    // The first run used up its three answers, so the 401 is next in the queue. Only Wages is left
    // to ask.
    clusters.resize(1);
    (void)test::awaitTask(service->runDeepAnalysis(clusters));
    // A single asked cluster gets wording without numbers. The provider's own text, bad key, gives
    // way to the fixed text for a 401.
    EXPECT_EQ(service->status(),
              QStringLiteral("Deep analysis failed: could not analyse the cluster \u2014 Auth failed (401) \u2014 check API key"));
}

TEST_F(SynthesisServiceTest, WithNoProviderEveryClusterAskedCountsAsNotAnalysed)
{
    SynthesisService service([] { return QList<AIProvider *>{}; }, *db);
    const std::vector<TopicCluster> clusters{
        cluster("A", "Wages", ClusterClassification::Contested,
                {claim("wages rise", "v1", "Video One"), claim("wages fall", "v2", "Video Two")})};
    const std::vector<TopicCluster> analysed = test::awaitTask(service.runDeepAnalysis(clusters));
    EXPECT_EQ(analysed[0].classification, ClusterClassification::Contested);
    // With nobody to ask, the reason is the same text that a provider's not-configured error
    // gives.
    EXPECT_EQ(service.status(),
              QStringLiteral("Deep analysis failed: could not analyse the cluster \u2014 API key not configured"));
}

TEST(ClusterPromptBlockTest, WritesTheHeadingAndOneLinePerClaim)
{
    struct Case {
        const char *name;
        TopicCluster cluster;
        QString expected;
    };
    // The heading line ends with a line break and the claims are joined without one after the
    // last, so a block with no claims is the one that ends in a line break.
    const Case cases[] = {
        {"merge and single source",
         cluster("A", "Energy", ClusterClassification::SingleSource,
                 {claim("solar is cheap", "v1", "Video One"), claim("wind is cheaper", "v2", "Video Two")},
                 ClusterDecision::Merge),
         QStringLiteral("## Energy [single_source] (user: merge)\n"
                        "  - [Video One] solar is cheap\n"
                        "  - [Video Two] wind is cheaper")},
        {"no decision reads as keep",
         cluster("B", "Wages", ClusterClassification::Contested, {claim("wages rise", "v1", "Video One")}),
         QStringLiteral("## Wages [contested] (user: keep)\n  - [Video One] wages rise")},
        {"contrast", cluster("C", "Tax", ClusterClassification::Consensus, {claim("t", "v", "V")}, ClusterDecision::Contrast),
         QStringLiteral("## Tax [consensus] (user: contrast)\n  - [V] t")},
        {"no claims", cluster("D", "Empty", ClusterClassification::Consensus, {}, ClusterDecision::Keep),
         QStringLiteral("## Empty [consensus] (user: keep)\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clusterPromptBlock(c.cluster), c.expected);
    }
}

TEST_F(SynthesisServiceTest, CompilesKeptAndUndecidedClustersAndSavesTheDocument)
{
    // One cluster is kept, one excluded and one undecided: Alpha and Gamma reach the prompt and
    // the document, Beta neither.
    const std::vector<TopicCluster> clusters{
        cluster("A", "Alpha", ClusterClassification::Contested,
                {claim("alpha one", "v1", "Video One", 12.5), claim("alpha two", "v2", "Video Two")},
                ClusterDecision::Keep),
        cluster("B", "Beta", ClusterClassification::Consensus,
                {claim("beta one", "v1", "Video One"), claim("beta two", "v2", "Video Two")},
                ClusterDecision::Exclude),
        cluster("C", "Gamma", ClusterClassification::SingleSource,
                {claim("gamma one", "v2", "Video Two"), claim("gamma two", "v1", "Video One")}),
    };
    // The briefs name v2, v1 and v2, so the sources become v2, v1: first seen first, without
    // repeats. The claims would give v1 first, which shows that the order comes from the briefs.
    const std::vector<Brief> briefs{briefOf("b1", "v2"), briefOf("b2", "v1"), briefOf("b3", "v2")};
    // The fence and the last line break are part of the expected body: a document is kept as
    // answered, while the analysis strips its fence.
    const QString body = QStringLiteral("```markdown\n# Findings\n\nAlpha is contested.\n```\n");
    first.answerWith(body);
    std::unique_ptr<SynthesisService> service = makeService();
    StatusLog log(*service);
    QList<bool> processingAtRequest;
    first.onRequest = [&] { processingAtRequest.append(service->isProcessing()); };
    // The creation time is not fixed, so it is checked to lie between two readings of the clock in
    // seconds.
    const std::int64_t before = nowSeconds();

    const std::optional<CompiledDocument> document = test::awaitTask(
        service->compileDocument(QStringLiteral("Research Synthesis"), QStringLiteral("all"), clusters, briefs));

    ASSERT_EQ(first.requests.size(), 1u);
    EXPECT_TRUE(second.requests.empty());
    EXPECT_EQ(first.requests[0].system, kDocumentSystem);
    // Clusters are parted by a blank line. The time 12.5 and the claim type are left out of the
    // prompt, and undecided Gamma reads as keep.
    EXPECT_EQ(first.requests[0].prompt, QStringLiteral("Title: Research Synthesis\n"
                                                       "Scope: all\n"
                                                       "\n"
                                                       "Clusters:\n"
                                                       "## Alpha [contested] (user: keep)\n"
                                                       "  - [Video One] alpha one\n"
                                                       "  - [Video Two] alpha two\n"
                                                       "\n"
                                                       "## Gamma [single_source] (user: keep)\n"
                                                       "  - [Video Two] gamma one\n"
                                                       "  - [Video One] gamma two"));
    EXPECT_EQ(processingAtRequest, QList<bool>{true});
    EXPECT_EQ(log.statuses, (QStringList{"Compiling document...", "Document compiled"}));
    EXPECT_FALSE(service->isProcessing());

    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(document->title, QStringLiteral("Research Synthesis"));
    EXPECT_EQ(document->scopeQuery, QStringLiteral("all"));
    EXPECT_EQ(document->bodyMarkdown, body);
    ASSERT_EQ(document->clusters.size(), 2u);
    EXPECT_EQ(document->clusters[0].id, QStringLiteral("A"));
    EXPECT_EQ(document->clusters[1].id, QStringLiteral("C"));
    // Gamma stays undecided in the document; keep is filled in for the prompt alone.
    EXPECT_FALSE(document->clusters[1].userDecision.has_value());
    EXPECT_EQ(document->sourceVideoIds, (QStringList{"v2", "v1"}));
    EXPECT_GE(document->createdAt, before);
    EXPECT_LE(document->createdAt, nowSeconds());
    EXPECT_FALSE(document->regeneratedAt.has_value());
    EXPECT_FALSE(document->isStale);

    // A column name cannot be bound as a parameter, so it is put into the SQL in quotes, while the
    // id is bound. Should there be not exactly one row, the marker text makes the comparison fail
    // without reading an empty list.
    const auto column = [&](const char *name) {
        const std::string sql = std::string("SELECT \"") + name + "\" FROM compiled_documents WHERE id = ?";
        auto values = db->dbQueue().read([&](Connection &c) { return c.fetchStrings(sql, {document->id}); });
        EXPECT_TRUE(values.ok());
        return values.ok() && values->size() == 1 ? values->front() : QStringLiteral("<no row>");
    };
    // Keys are in alphabetical order and missing values have no key: alpha two has no
    // timestampSeconds and Gamma has no userDecision.
    EXPECT_EQ(column("clusters"),
              QStringLiteral(
                  R"([{"claims":[{"text":"alpha one","timestampSeconds":12.5,"type":"factual","videoId":"v1",)"
                  R"("videoTitle":"Video One"},{"text":"alpha two","type":"factual","videoId":"v2",)"
                  R"("videoTitle":"Video Two"}],"classification":"contested","id":"A","topic":"Alpha",)"
                  R"("userDecision":"keep"},{"claims":[{"text":"gamma one","type":"factual","videoId":"v2",)"
                  R"("videoTitle":"Video Two"},{"text":"gamma two","type":"factual","videoId":"v1",)"
                  R"("videoTitle":"Video One"}],"classification":"single_source","id":"C","topic":"Gamma"}])"));
    EXPECT_EQ(column("sourceVideoIds"), QStringLiteral(R"(["v2","v1"])"));
    EXPECT_EQ(column("bodyMarkdown"), body);
    EXPECT_EQ(column("title"), QStringLiteral("Research Synthesis"));
    EXPECT_EQ(column("scopeQuery"), QStringLiteral("all"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM compiled_documents WHERE regeneratedAt IS NULL AND isStale = 0 "
                    "AND createdAt = ?",
                    {document->createdAt}),
              1);
}

TEST_F(SynthesisServiceTest, WithEveryClusterExcludedTheRequestStillGoesAndTheDocumentIsSaved)
{
    // With its one cluster excluded the prompt ends right after the Clusters: line, yet the
    // document is made and saved.
    const std::vector<TopicCluster> clusters{
        cluster("A", "Alpha", ClusterClassification::Consensus,
                {claim("alpha one", "v1", "Video One"), claim("alpha two", "v2", "Video Two")},
                ClusterDecision::Exclude),
    };
    first.answerWith(QStringLiteral("# Nothing to say"));
    std::unique_ptr<SynthesisService> service = makeService();

    const std::optional<CompiledDocument> document = test::awaitTask(
        service->compileDocument(QStringLiteral("Empty"), QStringLiteral("economics"), clusters, {}));

    ASSERT_EQ(first.requests.size(), 1u);
    EXPECT_EQ(first.requests[0].prompt, QStringLiteral("Title: Empty\nScope: economics\n\nClusters:\n"));
    ASSERT_TRUE(document.has_value());
    EXPECT_TRUE(document->clusters.empty());
    EXPECT_TRUE(document->sourceVideoIds.isEmpty());
    // Empty lists are stored as the JSON text [], not as NULL.
    EXPECT_EQ(count("SELECT COUNT(*) FROM compiled_documents WHERE clusters = '[]' AND sourceVideoIds = '[]'"), 1);
    EXPECT_EQ(service->status(), QStringLiteral("Document compiled"));
}

TEST_F(SynthesisServiceTest, AFailedRequestSavesNothingAndSaysWhy)
{
    struct Case {
        const char *name;
        AIProviderError error;
        QString expectedStatus;
    };
    // The provider's own message, such as slow down, does not reach the status, which gives a
    // fixed text for 401 and 429.
    const Case cases[] = {
        {"rejected key", AIProviderError::httpError(401, QStringLiteral("invalid x-api-key")),
         QStringLiteral("Compilation failed: Auth failed (401) \u2014 check API key")},
        {"rate limit", AIProviderError::httpError(429, QStringLiteral("slow down")),
         QStringLiteral("Compilation failed: Rate limited (429)")},
        {"no key", AIProviderError::notConfigured(), QStringLiteral("Compilation failed: API key not configured")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        first.requests.clear();
        first.failWith(c.error);
        // An answer is ready on the second provider, so a fall back to it would succeed and be
        // noticed.
        second.answerWith(QStringLiteral("never asked"));
        std::unique_ptr<SynthesisService> service = makeService();

        const std::optional<CompiledDocument> document = test::awaitTask(
            service->compileDocument(QStringLiteral("T"), QStringLiteral("all"), {}, {briefOf("b1", "v1")}));

        EXPECT_FALSE(document.has_value());
        // One request means that a failure is neither retried nor passed on.
        EXPECT_EQ(first.requests.size(), 1u);
        EXPECT_TRUE(second.requests.empty());
        EXPECT_EQ(service->status(), c.expectedStatus);
        EXPECT_FALSE(service->isProcessing());
        EXPECT_EQ(count("SELECT COUNT(*) FROM compiled_documents"), 0);
    }
}

TEST_F(SynthesisServiceTest, ADocumentThatCouldNotBeSavedIsReturnedButNotAnnouncedAsCompiled)
{
    // The trigger aborts the insert with its own message, so the request succeeds and the save
    // alone fails.
    raw("CREATE TRIGGER refuse_documents BEFORE INSERT ON compiled_documents "
        "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    first.answerWith(QStringLiteral("# Body"));
    std::unique_ptr<SynthesisService> service = makeService();

    const std::optional<CompiledDocument> document = test::awaitTask(
        service->compileDocument(QStringLiteral("T"), QStringLiteral("all"), {}, {briefOf("b1", "v1")}));

    // The answer is not lost with the failed save: the caller still gets the document, and the
    // status carries the database's message.
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(document->bodyMarkdown, QStringLiteral("# Body"));
    EXPECT_EQ(service->status(), QStringLiteral("Document compiled \u2014 not saved: disk is full"));
    EXPECT_FALSE(service->isProcessing());
    EXPECT_EQ(count("SELECT COUNT(*) FROM compiled_documents"), 0);
}

TEST_F(SynthesisServiceTest, ADocumentIsStillSavedWhenTheServiceGoesDuringTheRequest)
{
    first.answerWith(QStringLiteral("# Body"));
    std::unique_ptr<SynthesisService> service = makeService();
    // This destroys the service while its own compileDocument is waiting for the answer, so the
    // coroutine must not use the service's members afterwards.
    first.onRequest = [&] { service.reset(); };

    // The task is kept in its own variable because service may already be null when the call
    // returns: a QCoro task starts running at once, not at the wait.
    QCoro::Task<std::optional<CompiledDocument>> compiling =
        service->compileDocument(QStringLiteral("T"), QStringLiteral("all"), {}, {briefOf("b1", "v1")});
    const std::optional<CompiledDocument> document = test::awaitTask(std::move(compiling));

    // Proves that the hook ran; without it the saved row would say nothing about a service that is
    // gone.
    EXPECT_EQ(service, nullptr);
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(count("SELECT COUNT(*) FROM compiled_documents"), 1);
}

TEST_F(SynthesisServiceTest, AsksTheManagersProviderRoutedForSynthesis)
{
    MemoryKeyStore keys;
    // A key for another service is stored, so the local model is asked because of the routing and
    // not for want of a key elsewhere.
    ASSERT_TRUE(keys.saveAPIKey(QStringLiteral("openai-api-key"), QStringLiteral("k")).ok());
    auto runtime = std::make_unique<test::FakeLocalModelRuntime>();
    // The state is taken before the runtime is moved into the manager; the shared pointer keeps it
    // readable afterwards.
    const std::shared_ptr<test::FakeLocalModelRuntime::State> local = runtime->state();
    AIManager manager(keys, std::move(runtime));
    // The routing is copied, changed for synthesis and set again, so the other routes keep their
    // values.
    ProviderRouting routing = manager.routing();
    routing.synthesis = AIProviderType::Local;
    manager.setRouting(routing);
    // This constructor takes the manager, not a list of providers, so the manager's routing
    // decides who is asked.
    SynthesisService service(manager, *db);

    const std::optional<CompiledDocument> document = test::awaitTask(
        service.compileDocument(QStringLiteral("T"), QStringLiteral("all"), {}, {briefOf("b1", "v1")}));

    ASSERT_TRUE(document.has_value());
    ASSERT_EQ(local->requestCount(), 1);
    // The requests are read under the state's mutex, which stays locked to the end of the test.
    std::lock_guard lock(local->mutex);
    EXPECT_EQ(QString::fromStdString(local->requests[0].instructions), kDocumentSystem);
    EXPECT_EQ(QString::fromStdString(local->requests[0].message), QStringLiteral("Title: T\nScope: all\n\nClusters:\n"));
}

} // namespace
} // namespace quillora
