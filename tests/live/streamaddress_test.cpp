/*
 * Checks three decisions about stream addresses: whether one must be resolved before it can play,
 * whether a resolver's answer may be used, and whether what the user typed is a usable URL. Each
 * is a function of its input alone, so the cases are plain tables and comparisons. The resolver's
 * answer is held to stricter rules on scheme than the user's own address.
 */
#include "live/streamaddress.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

// Letter case does not matter, and only the end of the address or a question mark may follow the
// extension. A fragment, as in clip.mp4#t=30, or a further path, as in index.m3u8/next, means it
// needs resolving.
TEST(StreamAddressTest, AnAddressIsDirectWhenItEndsWithAMediaExtensionOrOneIsFollowedByAQuery)
{
    const struct {
        const char *address;
        bool needsResolution;
    } cases[] = {
        {"https://cdn.example/live/INDEX.M3U8", false},
        {"https://cdn.example/live/index.m3u8?token=abc&x=1", false},
        {"https://cdn.example/clip.mp4#t=30", true},
        {"https://video.example/watch?v=abcdefghijk", true},
        {"https://cdn.example/segment.ts", false},
        {"https://cdn.example/manifest.mpd?expires=1", false},
        {"https://cdn.example/index.m3u8/next", true},
        {"https://cdn.example/stream.WebM", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(needsResolution(QString::fromUtf8(c.address)), c.needsResolution);
    }
}

TEST(StreamAddressTest, OnlyAnAbsoluteWebAddressIsTakenFromYtDlp)
{
    const struct {
        const char *name;
        std::optional<QString> answer;
        bool accepted;
    } cases[] = {
        {"https", QStringLiteral("https://cdn.example/a.m3u8?sig=1"), true},
        {"http_in_capitals", QStringLiteral("HTTP://cdn.example/a.m3u8"), true},
        {"nothing", std::nullopt, false},
        {"a_local_file", QStringLiteral("file:///etc/passwd"), false},
        {"a_bare_path", QStringLiteral("/etc/passwd"), false},
        {"another_scheme", QStringLiteral("rtmp://cdn.example/live"), false},
        {"no_host", QStringLiteral("http:///a.m3u8"), false},
        {"a_message", QStringLiteral("ERROR: Unsupported URL"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(acceptedResolvedAddress(c.answer), c.accepted ? c.answer : std::nullopt);
    }
}

// rtmp is accepted here though it is refused from the resolver. The space in the third address is
// what strict parsing rejects; QUrl's tolerant mode would encode it.
TEST(StreamAddressTest, TheUsersOwnAddressNeedsAStrictParseAndAScheme)
{
    EXPECT_EQ(streamUrlFrom(QStringLiteral("rtmp://live.example/app/key")), QUrl(QStringLiteral("rtmp://live.example/app/key")));
    EXPECT_EQ(streamUrlFrom(QStringLiteral("live.example/a.m3u8")), std::nullopt);
    EXPECT_EQ(streamUrlFrom(QStringLiteral("https://live.example/my stream.m3u8")), std::nullopt);
    EXPECT_EQ(streamUrlFrom(QString()), std::nullopt);
}

} // namespace
} // namespace quillora
