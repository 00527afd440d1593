/*
 * Follows a brief from the stored items of a coverage to the saved result. The service gathers the
 * streams' items into a timeline text, sends it with fixed instructions to the first provider,
 * passes on to the next when one fails, and then stores and publishes the answer. The tests fill a
 * real store, let the local server or the fake local model answer, and check the status texts, the
 * request sent and the stored rows. The last ones cover who deletes a service that is let go
 * during a run or while idle.
 */
#include "live/coveragebriefservice.h"

#include "briefproviders.h"
#include "coveragefixture.h"
#include "ai/awaittask.h"
#include "support/waitceiling.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

namespace quillora {
namespace {

using nlohmann::json;
using test::BriefProviders;

// US English short date and medium time put a narrow no-break space before "PM".
QString at(const char *clock) { return QStringLiteral("1/5/25, %1\u202fPM").arg(QLatin1String(clock)); }

class CoverageBriefServiceTest : public test::CoverageStoreTest {
protected:
    std::unique_ptr<CoverageBriefService> makeService()
    {
        // The service works with the fixture's manager, database and clock, so it must be gone
        // before the fixture is, also when a test releases it from its owning pointer.
        return std::make_unique<CoverageBriefService>(*providers.ai, *db, [this] { return clockSeconds; });
    }

    // Two streams holding every kind of item: CBS from T0 + 10 with a segment 12.9 s in,
    // and, at T0 + 40, items of both streams in the one second.
    void givenElectionNight(const CoverageSession &coverage)
    {
        const LiveSession cbs = addSession(coverage, QStringLiteral("CBS Live"), T0 + 10);
        const LiveSession bloomberg = addSession(coverage, QStringLiteral("Bloomberg"), T0 + 20);
        addSegment(cbs, 12.9, QStringLiteral("Polls close in the east."));
        addSegment(cbs, 30.0, QStringLiteral("First results are in."));
        // A quote carries its own point in time, T0 + 100, besides its place in the stream from 30
        // to 35 s. The timeline goes by the former and shows it at 7:01:40, not at 7:00:40.
        addQuote(cbs, QStringLiteral("First results are in."), T0 + 100, 30, 35);
        // The alert is 30.4 s into a stream that began at T0 + 10. Without the fraction that is T0
        // + 40, the same second as the segment at 30.0.
        addAlert(cbs, QStringLiteral("results"), QStringLiteral("First results are in."), 30.4);
        // The later start makes up for the smaller offset: T0 + 20 and 20.5 s also give T0 + 40,
        // so the order within one second is put to the test across streams.
        addSegment(bloomberg, 20.5, QStringLiteral("Turnout is high."));
        addCapture(bloomberg, home.applicationFolder() + QStringLiteral("/live-captures/5E1F.png"), 20.0);
    }

    BriefProviders providers;
    // Two hours after the start and so later than any item or end time used here, which makes a
    // brief's creation time easy to tell from the others.
    std::int64_t clockSeconds = T0 + 7200;
};

// Records each status as it is set, since the spy sees only that it changed.
struct StatusLog {
    explicit StatusLog(CoverageBriefService &service)
    {
        // The service is the context object, so the connection ends with it. The lambda keeps the
        // log's address, so the log must not move or go while the service can still change its
        // status.
        QObject::connect(&service, &CoverageBriefService::statusChanged, &service,
                         [this, &service] { statuses.append(service.status()); });
    }
    QStringList statuses;
};

TEST_F(CoverageBriefServiceTest, TheUserTextHoldsEveryItemInTimeOrderWithTheCoverageHeader)
{
    struct Case {
        const char *name;
        std::optional<std::int64_t> endedAt;
        // A list of no line or one line, so that joining the expected text leaves no blank line
        // where a running coverage has no end.
        QStringList endedLine;
    };
    const Case cases[] = {
        {"running: no end line", std::nullopt, {}},
        {"ended: its end between start and streams", T0 + 3600, {QStringLiteral("Ended: 1/5/25, 8:00:00\u202fPM")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case fills a coverage of its own in the same store, so the count of 6 also shows
        // that the other coverage's items stay out.
        const CoverageSession coverage = addCoverage(QStringLiteral("Election night"), T0, c.endedAt);
        givenElectionNight(coverage);
        const std::unique_ptr<CoverageBriefService> service = makeService();

        const QString timeline = test::awaitTask(service->buildTimeline(coverage));

        // The first four lines come from userText, the rest from the timeline, so the name appears
        // twice. T0 reads 7:00:00, which makes an end at T0 + 3600 read 8:00:00.
        const QStringList expected = QStringList{QStringLiteral("Coverage: Election night"),
                                                 QString(),
                                                 QStringLiteral("Timeline:"),
                                                 QString(),
                                                 QStringLiteral("Coverage name: Election night"),
                                                 QStringLiteral("Started: ") + at("7:00:00")}
                                     + c.endedLine
                                     + QStringList{
                                         QStringLiteral("Streams: CBS Live, Bloomberg"),
                                         QString(),
                                         QStringLiteral("Timeline (6 items):"),
                                         QString(),
                                         // 12.9 s after T0 + 10 is placed at T0 + 22: the fraction goes.
                                         QStringLiteral("[") + at("7:00:22") + QStringLiteral("] [CBS Live] [transcript] Polls close in the east."),
                                         // One second: gathering order across kinds and streams.
                                         QStringLiteral("[") + at("7:00:40") + QStringLiteral("] [CBS Live] [transcript] First results are in."),
                                         QStringLiteral("[") + at("7:00:40")
                                             + QStringLiteral("] [CBS Live] [alert] ALERT (keyword \"results\"): First results are in."),
                                         QStringLiteral("[") + at("7:00:40") + QStringLiteral("] [Bloomberg] [transcript] Turnout is high."),
                                         // A full path shows only its file name.
                                         QStringLiteral("[") + at("7:00:40")
                                             + QStringLiteral("] [Bloomberg] [capture] FRAME CAPTURED (saved to 5E1F.png)"),
                                         // A quote is placed when it was taken, after the words around it.
                                         QStringLiteral("[") + at("7:01:40")
                                             + QStringLiteral("] [CBS Live] [quote] CAPTURED QUOTE: \"First results are in.\""),
                                     };
        // Joining adds no line break at the end, so the comparison also fails on a trailing
        // newline.
        EXPECT_EQ(CoverageBriefService::userText(coverage, timeline), expected.join(u'\n'));
    }
}

TEST_F(CoverageBriefServiceTest, StreamsWithNothingRecordedEndTheTimelineWithZeroItems)
{
    const CoverageSession coverage = addCoverage(QStringLiteral("Quiet"));
    addSession(coverage, QStringLiteral("One"), T0);
    const std::unique_ptr<CoverageBriefService> service = makeService();

    const QString timeline = test::awaitTask(service->buildTimeline(coverage));

    // The heading is followed by an empty line and then the items. With no items the text stops at
    // that empty line, which leaves a single line break at the end.
    EXPECT_TRUE(timeline.endsWith(QStringLiteral("\n\nTimeline (0 items):\n"))) << qPrintable(timeline);
}

TEST_F(CoverageBriefServiceTest, OffsetsThatAreNotNumbersOrOverflowPlaceTheItemAtTheStreamStart)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const std::int64_t start = 1'000;
    struct Case {
        const char *name;
        std::int64_t startedAt;
        double offset;
        std::int64_t expected;
    };
    // Converting a double that is NaN or out of range to an integer is undefined in C++, so such
    // offsets have to be caught before the conversion. 1e19 is above the 64-bit limit of about
    // 9.22e18; in the last case the offset fits, but the sum would pass the limit by 5.
    const Case cases[] = {
        {"fraction dropped", start, 12.9, start + 12},
        {"negative fraction toward zero", start, -2.5, start - 2},
        {"not a number", start, nan, start},
        {"infinite", start, infinity, start},
        {"beyond 64 bits", start, 1e19, start},
        {"sum beyond 64 bits", std::numeric_limits<std::int64_t>::max() - 5, 10.0, std::numeric_limits<std::int64_t>::max() - 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(offsetTime(c.startedAt, c.offset), c.expected);
    }
}

TEST_F(CoverageBriefServiceTest, TheSystemTextIsSixteenLinesOf1043Bytes)
{
    const QString system = CoverageBriefService::systemText();

    // Counted in UTF-8, where the dash in the last line takes three bytes though it is one
    // character in the QString. Any edit of the instructions, even of a space, is likely to show
    // here.
    EXPECT_EQ(system.toUtf8().size(), 1043);
    const QStringList lines = system.split(u'\n');
    // Has to stop the test when it fails, since the lines below are read by index up to 15.
    ASSERT_EQ(lines.size(), 16);
    EXPECT_FALSE(system.endsWith(u'\n'));
    EXPECT_EQ(lines[4], QString());
    EXPECT_EQ(lines[8], QStringLiteral("  claim to its source stream. Prefer phrasing like"));
    EXPECT_EQ(lines[9], QStringLiteral("  \"At 19:04, Bloomberg reported X while CBS showed Y.\""));
    EXPECT_EQ(lines[15], QStringLiteral("- Output valid markdown. No preamble or explanation \u2014 just the brief."));
}

TEST_F(CoverageBriefServiceTest, ACoverageWithoutStreamsAsksNoProviderAndStoresNothing)
{
    // With a key in place a request would be possible, so the zero counts below come from the
    // empty coverage and not from a missing key.
    providers.givenKeys({apikeyaccount::anthropic});
    const CoverageSession coverage = addCoverage(QStringLiteral("Empty"));
    const std::unique_ptr<CoverageBriefService> service = makeService();
    StatusLog log(*service);

    const std::optional<CoverageBrief> brief = test::awaitTask(service->generateBrief(coverage));

    EXPECT_FALSE(brief);
    // The run ends right after gathering: "Synthesizing brief..." never appears, and the reason
    // stays as the final status.
    EXPECT_EQ(log.statuses, (QStringList{QStringLiteral("Gathering timeline..."),
                                         QStringLiteral("No activity found for this coverage yet \u2014 let streams "
                                                        "run longer and retry.")}));
    EXPECT_FALSE(service->isGenerating());
    EXPECT_EQ(providers.server.requestCount(), 0);
    // The local model is not reached through the server, so its requests have to be counted
    // separately.
    EXPECT_EQ(providers.local->requestCount(), 0);
    EXPECT_TRUE(storedBriefs(coverage.id).empty());
}

TEST_F(CoverageBriefServiceTest, TheSynthesisProviderWritesTheBriefThatIsStoredAndPublished)
{
    // Both providers have keys, so the check at the end shows that the second one was left alone
    // by choice.
    providers.givenKeys({apikeyaccount::anthropic, apikeyaccount::openai});
    providers.server.setReply(BriefProviders::anthropicPath, BriefProviders::anthropicAnswer("## Overview\n\nPolls closed."));
    const CoverageSession coverage = addCoverage(QStringLiteral("Election night"));
    givenElectionNight(coverage);
    const std::unique_ptr<CoverageBriefService> service = makeService();
    StatusLog log(*service);
    // Counts the changes only: one when the run begins and one when it ends, hence the two
    // expected below.
    QSignalSpy generating(service.get(), &CoverageBriefService::isGeneratingChanged);

    const std::optional<CoverageBrief> brief = test::awaitTask(service->generateBrief(coverage));

    ASSERT_TRUE(brief);
    EXPECT_EQ(brief->bodyMarkdown, QStringLiteral("## Overview\n\nPolls closed."));
    EXPECT_EQ(brief->providerUsed, QStringLiteral("Anthropic"));
    EXPECT_EQ(brief->coverageId, coverage.id);
    // The time comes from the clock handed to the service, so it can be compared exactly.
    EXPECT_EQ(brief->createdAt, clockSeconds);
    EXPECT_EQ(log.statuses, (QStringList{QStringLiteral("Gathering timeline..."), QStringLiteral("Synthesizing brief..."),
                                         QStringLiteral("Brief ready (Anthropic)")}));
    EXPECT_EQ(generating.size(), 2);
    EXPECT_FALSE(service->isGenerating());
    ASSERT_TRUE(service->lastBrief());
    EXPECT_EQ(service->lastBrief()->id, brief->id);

    // Read back from the database, since the returned brief alone would not prove that it was
    // saved.
    const std::vector<CoverageBrief> stored = storedBriefs(coverage.id);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id, brief->id);
    EXPECT_EQ(stored[0].bodyMarkdown, brief->bodyMarkdown);
    EXPECT_EQ(stored[0].providerUsed, QStringLiteral("Anthropic"));

    // The fixed instructions go as the system text, the timeline as the one user message.
    const json sent = providers.firstBodySentTo(BriefProviders::anthropicPath);
    // Built a second time after the run. The coverage's items have not changed since, so it equals
    // the text that was sent.
    const QString timeline = test::awaitTask(service->buildTimeline(coverage));
    // A request without a system field yields an empty string here, so the comparison fails and no
    // exception is thrown.
    EXPECT_EQ(QString::fromStdString(sent.value("system", "")), CoverageBriefService::systemText());
    EXPECT_EQ(QString::fromStdString(sent["messages"][0]["content"].get<std::string>()),
              CoverageBriefService::userText(coverage, timeline));
    EXPECT_TRUE(providers.server.requestsTo(QString::fromLatin1(BriefProviders::openaiPath)).isEmpty());
}

TEST_F(CoverageBriefServiceTest, AFailingProviderHandsOverToTheNextWhichIsNamed)
{
    struct Case {
        const char *name;
        test::HttpResponse firstReply;
    };
    const Case cases[] = {
        {"rate limited", BriefProviders::rateLimited()},
        {"server error", BriefProviders::serverError()},
    };
    providers.givenKeys({apikeyaccount::anthropic, apikeyaccount::openai});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The server is shared by both cases and the whole list of requests is compared below, so
        // the first case's four requests have to go.
        providers.server.clearRequests();
        providers.server.setReply(BriefProviders::anthropicPath, c.firstReply);
        providers.server.setReply(BriefProviders::openaiPath, BriefProviders::openaiAnswer("# Brief"));
        const CoverageSession coverage = addCoverage(QStringLiteral("Night"));
        givenElectionNight(coverage);
        const std::unique_ptr<CoverageBriefService> service = makeService();

        const std::optional<CoverageBrief> brief = test::awaitTask(service->generateBrief(coverage));

        ASSERT_TRUE(brief);
        // The brief, the status and the stored row have to name the provider that wrote the text,
        // not the one that was asked first.
        EXPECT_EQ(brief->providerUsed, QStringLiteral("OpenAI"));
        EXPECT_EQ(service->status(), QStringLiteral("Brief ready (OpenAI)"));
        const std::vector<CoverageBrief> stored = storedBriefs(coverage.id);
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].providerUsed, QStringLiteral("OpenAI"));
        // Collects the paths in the order the server lists its requests, so the retries and the
        // handover are checked as one sequence.
        QStringList asked;
        for (const test::HttpRequest &request : providers.server.requests())
            asked << request.path;
        // Both failures pass, so the first provider is asked twice more before it hands over.
        EXPECT_EQ(asked, (QStringList{BriefProviders::anthropicPath, BriefProviders::anthropicPath,
                                      BriefProviders::anthropicPath, BriefProviders::openaiPath}));
    }
}

TEST_F(CoverageBriefServiceTest, WhenEveryProviderFailsTheStatusNamesEachWithItsReasonAndTheLastBriefStays)
{
    providers.givenKeys({apikeyaccount::anthropic, apikeyaccount::openai});
    providers.server.setReply(BriefProviders::anthropicPath, BriefProviders::anthropicAnswer("# First"));
    const CoverageSession coverage = addCoverage(QStringLiteral("Night"));
    givenElectionNight(coverage);
    const std::unique_ptr<CoverageBriefService> service = makeService();
    // A first successful run gives the service a last brief, without which the check that a
    // failure leaves it alone would prove nothing.
    ASSERT_TRUE(test::awaitTask(service->generateBrief(coverage)));
    const QString firstId = service->lastBrief()->id;

    // The replies change while the service stays the same, so the second run meets the state left
    // by the first.
    providers.server.setReply(BriefProviders::anthropicPath, BriefProviders::rateLimited());
    providers.server.setReply(BriefProviders::openaiPath, BriefProviders::serverError());
    providers.local->failAnswersWith = "The prompt is longer than the model's context";
    const std::optional<CoverageBrief> brief = test::awaitTask(service->generateBrief(coverage));

    EXPECT_FALSE(brief);
    // Each failure reads "name: reason" and they are joined by "; " in the order of asking. The
    // type in brackets appears for the reply that carried one; the server error has only its
    // message.
    EXPECT_EQ(service->status(),
              QStringLiteral("Brief generation failed: Anthropic: Too many requests (rate_limit_error); OpenAI: The server had an error"
                             "; Local AI: The prompt is longer than the model's context"));
    EXPECT_FALSE(service->isGenerating());
    ASSERT_TRUE(service->lastBrief());
    EXPECT_EQ(service->lastBrief()->id, firstId);
    // The one row is from the first run, so the failed run has added nothing.
    EXPECT_EQ(storedBriefs(coverage.id).size(), 1u);
}

TEST_F(CoverageBriefServiceTest, AnEmptyReplyIsTheBriefAndNoFurtherProviderIsAsked)
{
    providers.givenKeys({apikeyaccount::anthropic, apikeyaccount::openai});
    // The reply is a complete stream whose only text is empty. The request therefore succeeded,
    // and an empty brief must not be taken for a failure that moves on to the next provider.
    providers.server.setReply(BriefProviders::anthropicPath, BriefProviders::anthropicAnswer(""));
    providers.server.setReply(BriefProviders::openaiPath, BriefProviders::openaiAnswer("never asked"));
    const CoverageSession coverage = addCoverage(QStringLiteral("Night"));
    givenElectionNight(coverage);
    const std::unique_ptr<CoverageBriefService> service = makeService();

    const std::optional<CoverageBrief> brief = test::awaitTask(service->generateBrief(coverage));

    ASSERT_TRUE(brief);
    // A null QString equals an empty one, so this holds for either form.
    EXPECT_EQ(brief->bodyMarkdown, QString());
    EXPECT_EQ(service->status(), QStringLiteral("Brief ready (Anthropic)"));
    ASSERT_EQ(storedBriefs(coverage.id).size(), 1u);
    EXPECT_EQ(storedBriefs(coverage.id)[0].bodyMarkdown, QString());
    EXPECT_TRUE(providers.server.requestsTo(QString::fromLatin1(BriefProviders::openaiPath)).isEmpty());
    EXPECT_EQ(providers.local->requestCount(), 0);
}

TEST_F(CoverageBriefServiceTest, ABriefTheStoreRefusesIsStillReturnedAndSaidNotToBeSaved)
{
    providers.givenKeys({apikeyaccount::anthropic});
    providers.server.setReply(BriefProviders::anthropicPath, BriefProviders::anthropicAnswer("# Kept"));
    const CoverageSession coverage = addCoverage(QStringLiteral("Night"));
    givenElectionNight(coverage);
    // The trigger makes each insert into coverage_briefs fail with this message while reading
    // still works. It is created after the coverage and its items, though they would not set it
    // off.
    raw("CREATE TRIGGER refuse_briefs BEFORE INSERT ON coverage_briefs BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    const std::unique_ptr<CoverageBriefService> service = makeService();

    const std::optional<CoverageBrief> brief = test::awaitTask(service->generateBrief(coverage));

    ASSERT_TRUE(brief);
    EXPECT_EQ(brief->bodyMarkdown, QStringLiteral("# Kept"));
    ASSERT_TRUE(service->lastBrief());
    // The start and the reason are checked separately, because the words between them belong to
    // the store's error and are not fixed here.
    EXPECT_TRUE(service->status().startsWith(QStringLiteral("Brief ready (Anthropic) \u2014 not saved: ")))
        << qPrintable(service->status());
    EXPECT_TRUE(service->status().contains(QStringLiteral("disk is full"))) << qPrintable(service->status());
    EXPECT_TRUE(storedBriefs(coverage.id).empty());
}

TEST_F(CoverageBriefServiceTest, AServiceReleasedDuringARunStoresItsBriefAndThenGoes)
{
    providers.givenKeys({apikeyaccount::anthropic});
    providers.server.setReply(BriefProviders::anthropicPath, BriefProviders::anthropicAnswer("# Late", 300));
    const CoverageSession coverage = addCoverage(QStringLiteral("Night"));
    givenElectionNight(coverage);
    // Taken out of its unique_ptr, the service has no owner left and must delete itself. The
    // QPointer turns null when that happens, which is how the test sees it.
    QPointer<CoverageBriefService> service = makeService().release();

    // The outer optional says whether the run has ended, the inner one whether it gave a brief.
    std::optional<std::optional<CoverageBrief>> result;
    test::collectInto(service->generateBrief(coverage), result);
    // Releasing must happen in the middle of a run, so the test waits until the request has
    // arrived; the reply comes 300 ms later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return providers.server.requestCount() == 1; }, test::waitCeiling()));
    service->releaseWhenIdle();
    EXPECT_TRUE(service) << "kept while its run goes on";

    // Both have to come true: the caller still gets its result, and the service is deleted without
    // a further call.
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value() && !service; }, test::waitCeiling()));
    // The outer optional is known to be filled by now, so this checks that the run gave a brief
    // and did not fail.
    ASSERT_TRUE(*result);
    const std::vector<CoverageBrief> stored = storedBriefs(coverage.id);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].bodyMarkdown, QStringLiteral("# Late"));
}

TEST_F(CoverageBriefServiceTest, AnIdleServiceIsReleasedAtOnce)
{
    QPointer<CoverageBriefService> service = makeService().release();

    service->releaseWhenIdle();

    // Checked with no wait in between, so an idle service has to be deleted within the call. A
    // deletion left to the event loop would fail here.
    EXPECT_FALSE(service);
}

} // namespace
} // namespace quillora
