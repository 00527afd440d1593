/*
 * Checks the three steps that lead from a video page to subtitle cues: cutting the player data out
 * of the page, choosing a caption track's address from it, and reading the track's events. The
 * steps are free functions, so the tests feed them hand-written pages, JSON and addresses without
 * a network. Failures are told apart by an optional error code, and the helpers playerWith and
 * track build the player data around a list of tracks.
 */
#include "transcription/sources/captiontrackparser.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

using nlohmann::json;
namespace P = CaptionTrackParser;

const QUrl kService(QStringLiteral("https://www.youtube.com"));

// Gives the optional as it is: an empty one equals no enumerator, so a failure without a code
// fails these comparisons instead of being read through.
std::optional<CaptionFetchError> errorOf(const CaptionFetchFailure &failure) { return failure.error; }

TEST(CaptionTrackParserTest, PlayerDataIsCutAsOneBalancedObject)
{
    struct Case {
        const char *name;
        QByteArray page;
        json expected;
    };
    // The first assignment wins, with or without spaces around the equals sign. In the last case
    // braces inside strings do not count, even after an escaped quote: counting them would end the
    // cut too early, inside the text of t.
    const Case cases[] = {
        {"first_of_two_assignments",
         "<script>var ytInitialPlayerResponse = {\"a\":{\"b\":1}};</script>"
         "<script>ytInitialPlayerResponse = {\"second\":true};</script>",
         json{{"a", {{"b", 1}}}}},
        {"written_without_spaces", "x;ytInitialPlayerResponse={\"k\":\"v\"};var y = {}", json{{"k", "v"}}},
        {"brace_and_escaped_quote_in_a_string",
         R"(ytInitialPlayerResponse = {"t":"a } \" } b","n":{"m":[1,{"x":"}"}]}} trailing })",
         json{{"t", "a } \" } b"}, {"n", {{"m", json::array({1, json{{"x", "}"}}})}}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = P::playerResponseFromPage(c.page);
        ASSERT_TRUE(result.ok()) << result.error().message.toStdString();
        EXPECT_EQ(*result, c.expected);
    }
}

TEST(CaptionTrackParserTest, PagesWithoutPlayerDataObject)
{
    // None gives an object. The second to last leaves a brace open, and in the last the closing
    // brace belongs to a string that never ends.
    const QByteArray pages[] = {
        "<html>nothing here</html>",
        "ytInitialPlayerResponse = null;",
        "ytInitialPlayerResponse =  {\"two spaces\":1}",
        "ytInitialPlayerResponse = ",
        "ytInitialPlayerResponse = {\"never\":{\"closed\":1}",
        "ytInitialPlayerResponse = {\"s\":\"unterminated}",
    };
    for (const QByteArray &page : pages) {
        SCOPED_TRACE(page.toStdString());
        const auto result = P::playerResponseFromPage(page);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(errorOf(result.error()), CaptionFetchError::PlayerResponseNotFound);
    }
}

TEST(CaptionTrackParserTest, ASyntaxErrorInThePlayerDataIsPassedOn)
{
    // The braces balance, so the cut succeeds and the JSON reader is what fails. That failure
    // carries a message but no code, unlike PlayerResponseNotFound.
    const auto result = P::playerResponseFromPage("ytInitialPlayerResponse = {\"a\":1,,};");
    ASSERT_FALSE(result.ok());
    EXPECT_FALSE(result.error().error.has_value());
    EXPECT_FALSE(result.error().message.isEmpty());
}

json playerWith(json tracks)
{
    return json{{"captions", {{"playerCaptionsTracklistRenderer", {{"captionTracks", std::move(tracks)}}}}}};
}

// Without a kind the key is left out altogether, which is how the tests write a manual track; asr
// marks one from speech recognition.
json track(const char *language, const char *url, const char *kind = nullptr)
{
    json t{{"languageCode", language}, {"baseUrl", url}};
    if (kind)
        t["kind"] = kind;
    return t;
}

TEST(CaptionTrackParserTest, TrackChoice)
{
    struct Case {
        const char *name;
        json player;
        std::string expected;
    };
    // A manual track beats an automatic one even in another language, and English beats an earlier
    // French. The format is added with & when the address has a query and with ? when it has none,
    // as in /t becoming /t?fmt=json3.
    const Case cases[] = {
        {"manual_german_beats_automatic_english",
         playerWith({track("en", "https://www.youtube.com/api/timedtext?lang=en", "asr"),
                     track("de", "https://www.youtube.com/api/timedtext?lang=de")}),
         "https://www.youtube.com/api/timedtext?lang=de&fmt=json3"},
        {"english_variant_beats_an_earlier_french",
         playerWith({track("fr", "https://www.youtube.com/t?lang=fr"), track("en-GB", "https://www.youtube.com/t?lang=en-GB")}),
         "https://www.youtube.com/t?lang=en-GB&fmt=json3"},
        {"upper_case_EN_only_wins_as_the_fallback",
         playerWith({track("EN", "https://www.youtube.com/t")}), "https://www.youtube.com/t?fmt=json3"},
        {"a_kind_that_is_not_text_stays",
         playerWith({json{{"languageCode", "en"}, {"kind", 7}, {"baseUrl", "https://www.youtube.com/t?x=1"}}}),
         "https://www.youtube.com/t?x=1&fmt=json3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto url = P::captionTrackUrl(c.player, kService);
        ASSERT_TRUE(url.ok());
        EXPECT_EQ(url->toString().toStdString(), c.expected);
    }
}

TEST(CaptionTrackParserTest, NoUsableTrackMeansNoManualCaptions)
{
    struct Case {
        const char *name;
        json player;
    };
    // One entry that is not an object spoils the list although a usable track stands before it. An
    // address must be a full web one: no local file, no relative path, no space in the host.
    const Case cases[] = {
        {"no_captions", json{{"videoDetails", {}}}},
        {"tracks_not_an_array", playerWith(json{{"0", 1}})},
        {"a_track_that_is_not_an_object", playerWith({track("en", "https://www.youtube.com/t"), 3})},
        {"only_speech_recognition", playerWith({track("en", "https://www.youtube.com/t", "asr")})},
        {"no_tracks", playerWith(json::array())},
        {"base_url_not_text", playerWith({json{{"languageCode", "en"}, {"baseUrl", 5}}})},
        {"a_local_file", playerWith({track("en", "file:///etc/passwd")})},
        {"relative", playerWith({track("en", "/api/timedtext?lang=en")})},
        {"not_an_address", playerWith({track("en", "https://www.you tube.com/t")})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto url = P::captionTrackUrl(c.player, kService);
        ASSERT_FALSE(url.ok()) << url->toString().toStdString();
        EXPECT_EQ(errorOf(url.error()), CaptionFetchError::NoManualCaptions);
        EXPECT_EQ(url.error().message, QStringLiteral("No manually-authored captions on this video."));
    }
}

TEST(CaptionTrackParserTest, TrackHostsOfTheServiceDomainOnly)
{
    struct Case {
        const char *service;
        const char *track;
        bool accepted;
    };
    const Case cases[] = {
        {"https://www.youtube.com", "https://www.youtube.com/t", true},
        {"https://youtube.com", "https://www.youtube.com/t", true},
        {"https://www.youtube.com", "https://youtube.com/t", true},
        {"https://www.youtube.com", "https://m.youtube.com/t", true},
        {"https://youtube.com", "https://a.b.youtube.com/t", true},
        {"https://www.youtube.com:443", "https://www.youtube.com/t", true},
        {"https://www.youtube.com", "https://evil.example/t", false},
        {"https://www.youtube.com", "https://notyoutube.com/t", false},
        {"https://www.youtube.com", "https://youtube.com.evil.example/t", false},
        {"https://m.youtube.com", "https://www.youtube.com/t", false},
        {"https://www.youtube.com", "http://www.youtube.com/t", false},
        {"https://www.youtube.com", "https://www.youtube.com:8443/t", false},
        {"https://youtube.com", "https://m.youtube.com:8443/t", false},
        {"http://127.0.0.1:8080", "http://localhost:8080/t", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.service) + " <- " + c.track);
        const auto url = P::captionTrackUrl(playerWith({track("en", c.track)}), QUrl(QString::fromUtf8(c.service)));
        EXPECT_EQ(url.ok(), c.accepted);
        if (!url.ok()) {
            EXPECT_EQ(errorOf(url.error()), CaptionFetchError::NoManualCaptions);
        }
    }
}

TEST(CaptionTrackParserTest, EventsBecomeCuesInTrackOrder)
{
    // Worked through: 61500 without a duration lasts 3 s, giving 61.5 to 64.5, and stays first
    // although it starts last. 1000 + 2500 ms gives 1.0 to 3.5, its texts joined and the end
    // trimmed. Events with only line breaks, no segs, or a start that is not a whole number are
    // dropped; an odd duration falls back to 3 s.
    const QByteArray body = R"({"events":[
        {"tStartMs":61500,"segs":[{"utf8":"No duration"}]},
        {"tStartMs":1000,"dDurationMs":2500,"segs":[{"utf8":"Hello"},{"utf8":" "},{"acAsrConf":0},{"utf8":"world"},{"utf8":"\n"}]},
        {"tStartMs":2000,"dDurationMs":500,"segs":[{"utf8":"\n"},{"utf8":"\n"}]},
        {"tStartMs":3000,"dDurationMs":500},
        {"tStartMs":4000.5,"dDurationMs":500,"segs":[{"utf8":"fractional start"}]},
        {"tStartMs":"5000","segs":[{"utf8":"text start"}]},
        {"tStartMs":6000,"dDurationMs":"x","segs":[{"utf8":"odd duration"}]}
    ]})";
    const auto cues = P::cuesFromTrack(body);
    ASSERT_TRUE(cues.ok());
    EXPECT_EQ(*cues, (QList<SubtitleCue>{
                         {61.5, 64.5, "No duration"}, {1.0, 3.5, "Hello world"}, {6.0, 9.0, "odd duration"}}));
}

TEST(CaptionTrackParserTest, UnreadableTracksFailToParse)
{
    // Dropping odd events has limits: a track fails as a whole when it is not a JSON object, has
    // no events, holds an event that is not an object, or leaves no cue at all.
    const QByteArray bodies[] = {
        "",
        "<html>not json</html>",
        "[1,2]",
        R"({"events":[{"tStartMs":0,"dDurationMs":100},{"tStartMs":100}]})",
        R"({"events":[{"tStartMs":0,"segs":[{"utf8":"x"}]}, 3]})",
        R"({"wireMagic":"pb3"})",
    };
    for (const QByteArray &body : bodies) {
        SCOPED_TRACE(body.toStdString());
        const auto cues = P::cuesFromTrack(body);
        ASSERT_FALSE(cues.ok());
        EXPECT_EQ(errorOf(cues.error()), CaptionFetchError::ParseFailed);
    }
}

} // namespace
} // namespace quillora
