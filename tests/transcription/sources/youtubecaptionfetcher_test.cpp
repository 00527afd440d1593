/*
 * Runs the caption fetcher against a local HTTP server that plays the video service, so requests,
 * choices and errors can be checked without the real site. The server's address is written into
 * the settings, a watch page listing caption tracks and a track body are set as replies, and a
 * fetch is awaited to its end. The fetch asks for the page first and then for the chosen track, so
 * a test can tell from the recorded requests how far it got. Replies set on the server stay until
 * replaced, which is why tests that run several cases set up the normal world again before each
 * one.
 */
#include "transcription/sources/youtubecaptionfetcher.h"
#include "support/localhttpserver.h"
#include "awaittask.h"
#include "support/temphome.h"

#include <QNetworkAccessManager>
#include <QSettings>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using nlohmann::json;
using test::HttpResponse;

// A watch page as the service writes it: the player data assigned inside a script.
QByteArray watchPage(const json &tracks)
{
    // The title puts braces inside a JSON string, and the script goes on with a second object
    // after the semicolon. Neither the first nor the last closing brace on the page therefore ends
    // the player data.
    const json player{{"videoDetails", {{"title", "A talk {with braces}"}}},
                      {"captions", {{"playerCaptionsTracklistRenderer", {{"captionTracks", tracks}}}}}};
    return "<!DOCTYPE html><html><script>var ytInitialPlayerResponse = " + QByteArray::fromStdString(player.dump()) +
           ";var meta = {};</script></html>";
}

// Two events with times in milliseconds. The first joins its two pieces into "Guten Tag" and runs
// from 0 to 1500 ms, so 0.0 to 1.5 s. The second starts at 1500 and lasts 2000, so it ends at 3500
// ms, or 3.5 s.
const QByteArray kTrackBody = R"({"wireMagic":"pb3","events":[
    {"tStartMs":0,"dDurationMs":1500,"segs":[{"utf8":"Guten"},{"utf8":" Tag"}]},
    {"tStartMs":1500,"dDurationMs":2000,"segs":[{"utf8":"zusammen"}]}]})";

class YouTubeCaptionFetcherTest : public test::TempHomeTest {
protected:
    // A normal world: the service setting points at the local server, whose page offers
    // an automatic English track and a manual German one.
    void SetUp() override
    {
        // The fetcher takes its host from this setting, so it must be written before a fetch
        // starts.
        QSettings().setValue(QStringLiteral("youtubeServiceAddress"), server.baseUrl());
        // The automatic track is listed first on purpose: a fetcher that simply took the first
        // entry would ask for the English one. Both tracks share one path and get the same body,
        // so only the recorded query tells which was chosen.
        givenTracks({trackAt("en", "/api/timedtext?v=abc&lang=en&kind=asr", "asr"), trackAt("de", "/api/timedtext?v=abc&lang=de")});
        server.setReply(QStringLiteral("/api/timedtext"), HttpResponse::json(kTrackBody));
    }

    // Builds one entry of the track list with an absolute address on the local server. A manual
    // track has no "kind" key at all, rather than an empty one.
    json trackAt(const char *language, const QString &pathAndQuery, const char *kind = nullptr) const
    {
        json t{{"languageCode", language}, {"baseUrl", (server.baseUrl() + pathAndQuery).toStdString()}};
        if (kind)
            t["kind"] = kind;
        return t;
    }
    // Replaces the watch page, so a later fetch sees only the tracks given here. The reply for the
    // track itself is left as it was.
    void givenTracks(const json &tracks) { server.setReply(QStringLiteral("/watch"), HttpResponse::ok(watchPage(tracks), "text/html; charset=utf-8")); }

    // The value() call unwraps the wait, not the outcome: it needs the task to have finished in
    // time. The Result that comes back still holds either the cues or the failure.
    Result<QList<SubtitleCue>, CaptionFetchFailure> fetch(const QString &id = QStringLiteral("abc"))
    {
        return test::awaitTaskWithin(YouTubeCaptionFetcher::fetchCaptionCues(network, id)).value();
    }

    test::LocalHttpServer server;
    // Declared after the server and so destroyed before it: the server outlives the network
    // manager that talks to it.
    QNetworkAccessManager network;
};

TEST_F(YouTubeCaptionFetcherTest, ManualNonEnglishTrackBeatsAutomaticEnglish)
{
    const auto cues = fetch();
    ASSERT_TRUE(cues.ok()) << cues.error().message.toStdString();
    EXPECT_EQ(*cues, (QList<SubtitleCue>{{0.0, 1.5, "Guten Tag"}, {1.5, 3.5, "zusammen"}}));

    // A single request shows that the automatic track was not downloaded as well. The format
    // parameter is appended to the query the track address already had, whose own parameters keep
    // their order.
    const auto tracks = server.requestsTo(QStringLiteral("/api/timedtext"));
    ASSERT_EQ(tracks.size(), 1);
    EXPECT_EQ(tracks[0].query, QStringLiteral("v=abc&lang=de&fmt=json3"));
}

// The id used for the request ("abc") and the id of the library record ("youtube:abc") are
// separate arguments, and the segments must carry the second. Each segment has an id of its own,
// while both share one creation time.
TEST_F(YouTubeCaptionFetcherTest, SegmentsBelongToTheLibraryRecord)
{
    const auto segments =
        test::awaitTaskWithin(YouTubeCaptionFetcher::fetchCaptions(network, QStringLiteral("abc"), QStringLiteral("youtube:abc")))
            .value();
    ASSERT_TRUE(segments.ok()) << segments.error().message.toStdString();
    ASSERT_EQ(segments->size(), 2u);
    EXPECT_EQ((*segments)[0].videoId, QStringLiteral("youtube:abc"));
    EXPECT_EQ((*segments)[1].videoId, QStringLiteral("youtube:abc"));
    EXPECT_NE((*segments)[0].id, (*segments)[1].id);
    EXPECT_EQ((*segments)[0].createdAt, (*segments)[1].createdAt);
    EXPECT_EQ((*segments)[1].text, QStringLiteral("zusammen"));
    EXPECT_EQ((*segments)[1].endSeconds, 3.5);

    // The same call with the page gone shows that a failure of the cue fetch comes through
    // fetchCaptions with its error kept.
    server.setReply(QStringLiteral("/watch"), HttpResponse::notFound());
    const auto failed =
        test::awaitTaskWithin(YouTubeCaptionFetcher::fetchCaptions(network, QStringLiteral("abc"), QStringLiteral("youtube:abc")))
            .value();
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().error, CaptionFetchError::WatchPageFailed);
}

TEST_F(YouTubeCaptionFetcherTest, RequestsCarryTheBrowserHeaders)
{
    ASSERT_TRUE(fetch().ok());
    const auto pages = server.requestsTo(QStringLiteral("/watch"));
    const auto tracks = server.requestsTo(QStringLiteral("/api/timedtext"));
    ASSERT_EQ(pages.size(), 1);
    ASSERT_EQ(tracks.size(), 1);
    // The headers in this loop are the same for the page and the track. Origin and Referer differ
    // and are checked below.
    for (const auto &request : {pages[0], tracks[0]}) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.header("User-Agent"), "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 "
                                                "(KHTML, like Gecko) Version/17.0 Safari/605.1.15");
        EXPECT_EQ(request.header("Accept-Language"), "en-US,en;q=0.9");
        EXPECT_EQ(request.header("Cookie"), "CONSENT=YES+cb.20210328-17-p0.en+FX+000");
    }
    // Only the track request names where it came from. Origin is the bare service address, while
    // Referer has a closing slash.
    EXPECT_FALSE(pages[0].hasHeader("Origin"));
    EXPECT_FALSE(pages[0].hasHeader("Referer"));
    EXPECT_EQ(tracks[0].header("Origin"), server.baseUrl().toUtf8());
    EXPECT_EQ(tracks[0].header("Referer"), server.baseUrl().toUtf8() + "/");
}

TEST_F(YouTubeCaptionFetcherTest, TheVideoIdIsPercentEncodedIntoTheWatchAddress)
{
    // Unencoded, the "&" would start a second parameter and the "#" would cut the query short. The
    // "é" becomes its two UTF-8 bytes, C3 and A9. The fetch still succeeds because the reply is
    // chosen by path, whatever the query says.
    ASSERT_TRUE(fetch(QStringLiteral("a&list=x/../y z#é")).ok());
    const auto pages = server.requestsTo(QStringLiteral("/watch"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0].query, QStringLiteral("v=a%26list%3Dx%2F..%2Fy%20z%23%C3%A9"));
}

TEST_F(YouTubeCaptionFetcherTest, EachFailureGivesItsError)
{
    // One way to fail: `given` changes the normal world, and the rest is what must come out.
    // `trackRequests` tells at which stage the fetch stopped, 0 for before the track was asked for
    // and 1 for after.
    struct Case {
        const char *name;
        std::function<void()> given;
        CaptionFetchError expected;
        const char *message;
        int trackRequests;
    };
    // The cases follow the fetch from page to track. A track whose address is on another host or
    // is a local file is treated like a missing manual track: same error, and no request. The name
    // localhost counts as another host even with the server's own port. A track of events without
    // text is readable JSON but still gives ParseFailed.
    const Case cases[] = {
        {"watch_page_404", [&] { server.setReply(QStringLiteral("/watch"), HttpResponse::notFound()); },
         CaptionFetchError::WatchPageFailed, "Couldn't reach YouTube.", 0},
        {"watch_page_not_utf8",
         [&] { server.setReply(QStringLiteral("/watch"), HttpResponse::ok("ytInitialPlayerResponse = {\"a\":\"\xff\"}")); },
         CaptionFetchError::WatchPageFailed, "Couldn't reach YouTube.", 0},
        {"page_without_player_data",
         [&] { server.setReply(QStringLiteral("/watch"), HttpResponse::ok("<html>consent page</html>")); },
         CaptionFetchError::PlayerResponseNotFound, "Couldn't read captions data from the page.", 0},
        {"only_automatic_tracks", [&] { givenTracks({trackAt("en", "/api/timedtext?lang=en", "asr")}); },
         CaptionFetchError::NoManualCaptions, "No manually-authored captions on this video.", 0},
        {"track_on_another_host",
         [&] { givenTracks({json{{"languageCode", "en"}, {"baseUrl", "http://localhost:" + std::to_string(server.port()) + "/api/timedtext"}}}); },
         CaptionFetchError::NoManualCaptions, "No manually-authored captions on this video.", 0},
        {"track_as_a_local_file", [&] { givenTracks({json{{"languageCode", "en"}, {"baseUrl", "file:///etc/hostname"}}}); },
         CaptionFetchError::NoManualCaptions, "No manually-authored captions on this video.", 0},
        {"track_404", [&] { server.setReply(QStringLiteral("/api/timedtext"), HttpResponse::notFound()); },
         CaptionFetchError::CaptionFetchFailed, "Couldn't download the caption track.", 1},
        {"track_500", [&] { server.setReply(QStringLiteral("/api/timedtext"), HttpResponse::json("{}", 500)); },
         CaptionFetchError::CaptionFetchFailed, "Couldn't download the caption track.", 1},
        {"track_in_xml", [&] { server.setReply(QStringLiteral("/api/timedtext"), HttpResponse::ok("<transcript/>")); },
         CaptionFetchError::ParseFailed, "Caption track wasn't readable JSON.", 1},
        {"track_of_timing_only_events",
         [&] { server.setReply(QStringLiteral("/api/timedtext"), HttpResponse::json(R"({"events":[{"tStartMs":0,"dDurationMs":5}]})")); },
         CaptionFetchError::ParseFailed, "Caption track wasn't readable JSON.", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back the normal page and track, since the case before replaced one of them. Without
        // this a 404 page would hide every later track case.
        SetUp();
        // The request log runs on across cases, so it is emptied to make the count below that of
        // this case alone.
        server.clearRequests();
        c.given();
        const auto result = fetch();
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().error, c.expected);
        EXPECT_EQ(result.error().message, QString::fromUtf8(c.message));
        EXPECT_EQ(server.requestsTo(QStringLiteral("/api/timedtext")).size(), c.trackRequests);
    }
}

// Qt files 400 and 418 under protocol errors and 407 under proxy errors; each is still
// an answer that is not 200, and no text names the address.
TEST_F(YouTubeCaptionFetcherTest, EveryStatusButTwoHundredGivesTheFetchersSentence)
{
    // Each status is tried once on the page and once on the track, ten fetches in all. The error
    // must depend on which request was refused, not on the status.
    for (int status : {400, 404, 407, 418, 500}) {
        SCOPED_TRACE(status);
        for (const bool onTheTrack : {false, true}) {
            SetUp();
            // The reply is built as a success and then given its status, so the body and type are
            // the same for every status.
            HttpResponse answer = HttpResponse::ok("refused", "text/plain");
            answer.status = status;
            server.setReply(onTheTrack ? QStringLiteral("/api/timedtext") : QStringLiteral("/watch"), answer);
            const auto result = fetch();
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error().error,
                      onTheTrack ? CaptionFetchError::CaptionFetchFailed : CaptionFetchError::WatchPageFailed);
            EXPECT_EQ(result.error().message, onTheTrack ? QStringLiteral("Couldn't download the caption track.")
                                                         : QStringLiteral("Couldn't reach YouTube."));
        }
    }
}

TEST(YouTubeServiceSettingsTest, PublicAddressesUnlessSetOtherwise)
{
    // This test has no fixture, so it makes its own temporary home. The two default addresses can
    // be expected only while neither setting has been written.
    test::TempHome home;
    EXPECT_EQ(youtubeServiceAddress(), QUrl(QStringLiteral("https://www.youtube.com")));
    EXPECT_EQ(youtubeDataAPIAddress(), QUrl(QStringLiteral("https://www.googleapis.com")));
    QSettings().setValue(QStringLiteral("youtubeServiceAddress"), QStringLiteral("http://127.0.0.1:8080"));
    // Text that is not a usable address does not replace the default, so the data address below is
    // still the public one. The service address, set properly, does change.
    QSettings().setValue(QStringLiteral("youtubeDataAPIAddress"), QStringLiteral("not an address"));
    EXPECT_EQ(youtubeServiceAddress(), QUrl(QStringLiteral("http://127.0.0.1:8080")));
    EXPECT_EQ(youtubeDataAPIAddress(), QUrl(QStringLiteral("https://www.googleapis.com")));
}

TEST_F(YouTubeCaptionFetcherTest, NetworkErrorsArePassedOn)
{
    // A track whose connection drops mid-body is the network layer's failure.
    HttpResponse dropped = HttpResponse::json(kTrackBody);
    // The connection ends after 10 bytes of the body, so the answer starts well and is then cut
    // off.
    dropped.dropAfterBodyBytes = 10;
    server.setReply(QStringLiteral("/api/timedtext"), dropped);
    const auto truncated = fetch();
    ASSERT_FALSE(truncated.ok());
    // An empty `error` marks a failure that is none of the fetcher's own kinds; only the message
    // describes it. That message must be present but must not show the server's address.
    EXPECT_FALSE(truncated.error().error.has_value());
    EXPECT_FALSE(truncated.error().message.isEmpty());
    EXPECT_FALSE(truncated.error().message.contains(QStringLiteral("127.0.0.1"))) << truncated.error().message.toStdString();

    // Nothing listening at the service address.
    quint16 closedPort = 0;
    {
        // The inner scope is there to get a port that was in use a moment ago: the server picks
        // one, and its destructor frees it before the fetch below tries to connect.
        test::LocalHttpServer gone;
        closedPort = gone.port();
    }
    QSettings().setValue(QStringLiteral("youtubeServiceAddress"), QStringLiteral("http://127.0.0.1:%1").arg(closedPort));
    const auto refused = fetch();
    ASSERT_FALSE(refused.ok());
    EXPECT_FALSE(refused.error().error.has_value());
    EXPECT_FALSE(refused.error().message.contains(QStringLiteral("127.0.0.1"))) << refused.error().message.toStdString();
}

TEST_F(YouTubeCaptionFetcherTest, RedirectsStayWithTheServiceHosts)
{
    // A move within the service is followed.
    server.setReply(QStringLiteral("/moved"), HttpResponse::ok(watchPage(json::array({trackAt("de", "/api/timedtext?v=abc&lang=de")})),
                                                               "text/html; charset=utf-8"));
    // The target has the same base address as the service, so this redirect stays inside it. The
    // moved page must then be read like a normal one, track included.
    server.setReply(QStringLiteral("/watch"), HttpResponse::redirect(server.baseUrl() + QStringLiteral("/moved")));
    EXPECT_TRUE(fetch().ok());

    // Another host (here another port) is never asked, for the page or for the track.
    test::LocalHttpServer elsewhere;
    // This server would answer any path with a good track body. Its count of zero at the end, not
    // the failures alone, shows that neither redirect was followed.
    elsewhere.setHandler([](const test::HttpRequest &) { return HttpResponse::json(kTrackBody); });
    server.setReply(QStringLiteral("/watch"), HttpResponse::redirect(elsewhere.baseUrl() + QStringLiteral("/watch")));
    const auto page = fetch();
    ASSERT_FALSE(page.ok());
    EXPECT_EQ(page.error().error, CaptionFetchError::WatchPageFailed);

    // Puts a normal page back in place of the redirect, so that the fetch gets as far as the track
    // and the second redirect is the one tested.
    givenTracks(json::array({trackAt("de", "/api/timedtext?v=abc&lang=de")}));
    server.setReply(QStringLiteral("/api/timedtext"), HttpResponse::redirect(elsewhere.baseUrl() + QStringLiteral("/t")));
    const auto track = fetch();
    ASSERT_FALSE(track.ok());
    EXPECT_EQ(track.error().error, CaptionFetchError::CaptionFetchFailed);
    EXPECT_EQ(elsewhere.requestCount(), 0);
}

TEST_F(YouTubeCaptionFetcherTest, AnswersBeyondSixteenMebibytesAreRefused)
{
    // The padding alone is 16,777,217 bytes, one more than 16 MiB, so the answer is too long
    // whatever stands before it. Spaces after the page or the JSON leave both readable, which
    // leaves size as the reason for refusal.
    const QByteArray padding(16 * 1024 * 1024 + 1, ' ');
    server.setReply(QStringLiteral("/watch"),
                    HttpResponse::ok(watchPage(json::array({trackAt("de", "/api/timedtext?v=abc&lang=de")})) + padding,
                                     "text/html; charset=utf-8"));
    const auto page = fetch();
    ASSERT_FALSE(page.ok());
    EXPECT_EQ(page.error().error, CaptionFetchError::WatchPageFailed);

    givenTracks(json::array({trackAt("de", "/api/timedtext?v=abc&lang=de")}));
    server.setReply(QStringLiteral("/api/timedtext"), HttpResponse::json(kTrackBody + padding));
    const auto track = fetch();
    ASSERT_FALSE(track.ok());
    EXPECT_EQ(track.error().error, CaptionFetchError::CaptionFetchFailed);
}

} // namespace
} // namespace quillora
