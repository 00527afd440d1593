/*
 * Checks how AppEvents sorts the files it is asked to open. openURLs announces packs through
 * openPackFile and a video through openVideoFile, and it also keeps the video as the pending URL
 * until takePendingOpenURL is called. Signal spies record what was sent, and real files in a
 * temporary home back the tests, because a missing file is refused.
 */
#include "app/appevents.h"

#include "support/temphome.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quillora {
namespace {

// A home with two videos, a pack and a folder, as a user's files would be.
class AppEventsTest : public test::TempHomeTest {
protected:
    AppEventsTest()
    {
        for (const QString &name : {QStringLiteral("a.mp4"), QStringLiteral("b.mp4"), QStringLiteral("Lecture.QUILLORA")})
            test::writeFile(path(name), "x");
        // A folder with a video's suffix shows that the name alone does not open it.
        QDir().mkpath(path(QStringLiteral("folder.mp4")));
    }
    QString path(const QString &name) const { return home.path() + u'/' + name; }
    QUrl url(const QString &name) const { return QUrl::fromLocalFile(path(name)); }

    AppEvents events;
    QSignalSpy videos{&events, &AppEvents::openVideoFile};
    QSignalSpy packs{&events, &AppEvents::openPackFile};
};

TEST_F(AppEventsTest, OnlyALocalRegularFileReachesThePlayer)
{
    struct Case {
        const char *name;
        QUrl url;
        bool opens;
    };
    // The last URL holds the path of the existing a.mp4 but names a host, and that is enough to
    // refuse it.
    const Case cases[] = {
        {"a local file", url(QStringLiteral("a.mp4")), true},
        {"a missing file", url(QStringLiteral("gone.mp4")), false},
        {"a folder", url(QStringLiteral("folder.mp4")), false},
        {"an address", QUrl(QStringLiteral("https://example.com/a.mp4")), false},
        {"a file on another host", QUrl(QStringLiteral("file://server") + path(QStringLiteral("a.mp4"))), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        videos.clear();
        // Drops what the case before left pending; otherwise a.mp4 from the first case would still
        // be there when the missing file is checked.
        events.takePendingOpenURL();
        events.openURLs({c.url});
        EXPECT_EQ(videos.size(), c.opens ? 1 : 0);
        EXPECT_EQ(!events.pendingOpenURL().isEmpty(), c.opens);
    }
}

TEST_F(AppEventsTest, OfTwoFilesOnlyTheFirstCounts)
{
    // b.mp4 comes first although a.mp4 sorts before it, so the order of the request decides, not
    // the name.
    events.openURLs({url(QStringLiteral("b.mp4")), url(QStringLiteral("a.mp4"))});
    ASSERT_EQ(videos.size(), 1);
    EXPECT_EQ(videos.first().first().toUrl(), url(QStringLiteral("b.mp4")));
    EXPECT_EQ(events.pendingOpenURL(), url(QStringLiteral("b.mp4")));
}

TEST_F(AppEventsTest, APackGoesToTheImportAloneNeverToThePlayer)
{
    events.openURLs({url(QStringLiteral("Lecture.QUILLORA"))});
    EXPECT_EQ(packs.size(), 1);
    EXPECT_TRUE(videos.isEmpty());
    EXPECT_TRUE(events.pendingOpenURL().isEmpty());
}

TEST_F(AppEventsTest, EveryPackOfARequestIsImportedInOrderAndNothingElse)
{
    test::writeFile(path(QStringLiteral("Talk.QUILLORA")), "x");
    test::writeFile(path(QStringLiteral("notes.txt")), "x");
    // Talk before Lecture is the order of the request, not of the alphabet. The web address ends
    // in .quillora but is not local, so two of the four URLs are imported.
    events.openURLs({url(QStringLiteral("Talk.QUILLORA")), url(QStringLiteral("notes.txt")),
                     QUrl(QStringLiteral("https://example.com/Web.quillora")), url(QStringLiteral("Lecture.QUILLORA"))});
    ASSERT_EQ(packs.size(), 2);
    EXPECT_EQ(packs.at(0).first().toUrl(), url(QStringLiteral("Talk.QUILLORA")));
    EXPECT_EQ(packs.at(1).first().toUrl(), url(QStringLiteral("Lecture.QUILLORA")));
    EXPECT_TRUE(videos.isEmpty()) << "notes.txt is not the request's first file";
}

TEST_F(AppEventsTest, ArgumentsArePathsOrFileUrls)
{
    // A bare name is looked up in the current directory, which therefore has to be the home.
    QDir::setCurrent(home.path());
    EXPECT_EQ(AppEvents::localFileFromArgument(QStringLiteral("a.mp4")), url(QStringLiteral("a.mp4")));
    EXPECT_EQ(AppEvents::localFileFromArgument(url(QStringLiteral("b.mp4")).toString()), url(QStringLiteral("b.mp4")));
    EXPECT_FALSE(AppEvents::localFileFromArgument(QStringLiteral("https://example.com/a.mp4")));
    EXPECT_FALSE(AppEvents::localFileFromArgument(QStringLiteral("--help")));
    EXPECT_FALSE(AppEvents::localFileFromArgument(QString()));
}

} // namespace
} // namespace quillora
