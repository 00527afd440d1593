/*
 * Pins how pasted text becomes a YouTube video ID, how a path on disk becomes the identity of a
 * local video, and how the path of a record shows that it belongs to YouTube. Inputs and expected
 * results sit in tables or single checks, with no fixture and no state shared between tests, so
 * they can run in any order.
 */
#include "player/videoidentity.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

TEST(ExtractYouTubeVideoID, FindsTheIdInWhatUsersPaste)
{
    struct Case {
        const char *input;
        std::optional<QString> id;
    };
    // The eleven-character rule binds bare text only: "short" and the twelve characters of
    // "liveStream01" pass because they come out of an address. With two "v" parameters the first
    // one wins.
    const Case cases[] = {
        {"  dQw4w9WgXcQ \n", QStringLiteral("dQw4w9WgXcQ")},
        {"abc_DEF-123", QStringLiteral("abc_DEF-123")},
        {"dQw4w9WgXc", std::nullopt},                       // ten characters
        {"dQw4w9WgXcQQ", std::nullopt},                     // twelve characters
        {"dQw4w9.gXcQ", std::nullopt},                      // a dot, and no address either
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", QStringLiteral("dQw4w9WgXcQ")},
        {"https://www.youtube.com/watch?feature=share&v=short", QStringLiteral("short")},
        {"https://m.youtube.com/watch?v=dQw4w9WgXcQ&v=second", QStringLiteral("dQw4w9WgXcQ")},
        {"https://www.youtube.com/watch?v=a%20b", QStringLiteral("a b")},
        {"https://WWW.YouTube.COM/watch?v=dQw4w9WgXcQ", QStringLiteral("dQw4w9WgXcQ")},
        {"https://www.youtube.com/embed/dQw4w9WgXcQ", QStringLiteral("dQw4w9WgXcQ")},
        {"https://www.youtube.com/live/liveStream01?si=x", QStringLiteral("liveStream01")},
        {"https://youtube.com/shorts/abcdefghijk", QStringLiteral("abcdefghijk")},
        {"https://www.youtube.com/watch?v=&x=1", std::nullopt},      // an empty "v" names nothing
        {"https://www.youtube.com/embed/", std::nullopt},
        {"https://www.youtube.com/channel/UCabc", std::nullopt},
        {"https://www.youtube.com/watch?list=PL123", std::nullopt},
        {"https://youtu.be/dQw4w9WgXcQ?t=42", QStringLiteral("dQw4w9WgXcQ")},
        {"https://YOUTU.BE/dQw4w9WgXcQ", QStringLiteral("dQw4w9WgXcQ")},
        {"https://youtu.be/", std::nullopt},
        {"https://vimeo.com/watch?v=dQw4w9WgXcQ", std::nullopt},
        {"https://vimeo.com/embed/dQw4w9WgXcQ", std::nullopt},
        {"not a link at all", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        // EXPECT_EQ carries on after a mismatch, so one run reports all failing rows, and the
        // trace tells which input each came from.
        SCOPED_TRACE(c.input);
        EXPECT_EQ(extractYouTubeVideoID(QString::fromUtf8(c.input)), c.id);
    }
}

TEST(LocalVideoIdentity, IsTheFileUrlWithPercentEscapesAndThePlainPath)
{
    struct Case {
        const char *path;
        const char *id;
        const char *title;
    };
    // Unescaped, "#" would start a fragment and "?" a query, cutting the path short, so the id
    // needs %23 and %3F. "É" is two bytes in UTF-8, hence %C3%89. Path and title stay unescaped.
    const Case cases[] = {
        {"/home/ana/Videos/talk.mp4", "file:///home/ana/Videos/talk.mp4", "talk.mp4"},
        {"/home/ana/My Lectures/Évolution 1.mkv", "file:///home/ana/My%20Lectures/%C3%89volution%201.mkv",
         "Évolution 1.mkv"},
        {"/tmp/a#b?c.mp3", "file:///tmp/a%23b%3Fc.mp3", "a#b?c.mp3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const LocalVideoIdentity identity = localVideoIdentity(QString::fromUtf8(c.path));
        EXPECT_EQ(identity.id, QString::fromUtf8(c.id));
        EXPECT_EQ(identity.filePath, QString::fromUtf8(c.path));
        EXPECT_EQ(identity.title, QString::fromUtf8(c.title));
    }
}

TEST(YouTubeRecords, AreKnownByTheirPathPrefix)
{
    EXPECT_EQ(youtubeRecordPath("abc"), QStringLiteral("youtube:abc"));
    EXPECT_EQ(youtubeVideoIdOfRecord("youtube:abc"), QStringLiteral("abc"));
    // The prefix counts only at the very start, so a file on disk with "youtube:" in its name is
    // not taken for a record.
    EXPECT_EQ(youtubeVideoIdOfRecord("/media/youtube:abc.mp4"), std::nullopt);
}

} // namespace
} // namespace quillora
