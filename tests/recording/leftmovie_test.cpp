#include "recording/mirror/leftmovie.h"

#include "movieframes.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillora {
namespace {

constexpr HostTime firstFrameTime = 700'000'000'000;
constexpr QSize leftMovieSize(320, 180);

// 9 s of frames written, the recording never finished.
QByteArray nineSecondsUnfinished(const QString &folder)
{
    return test::unfinishedMovie(folder, firstFrameTime, 9, leftMovieSize);
}

QByteArray isoBox(const char *type, const QByteArray &body)
{
    QByteArray bytes(4, '\0');
    const quint32 size = quint32(8 + body.size());
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(size >> (24 - 8 * i));
    return bytes + type + body;
}

// Where an unfinished movie is cut: after its last whole fragment, or its header.
TEST(LeftMovie, AnUnfinishedMovieIsCutAfterItsLastWholeFragment)
{
    const QByteArray header = isoBox("ftyp", "qt  ") + isoBox("moov", QByteArray(40, 'm'));
    const QByteArray fragment = isoBox("moof", QByteArray(20, 'f')) + isoBox("mdat", QByteArray(100, 'd'));
    struct Case {
        const char *name;
        QByteArray bytes;
        qint64 whole;
    };
    const Case cases[] = {
        {"whole", header + fragment + fragment, header.size() + 2 * fragment.size()},
        {"inside the last picture data", header + fragment + fragment.left(fragment.size() - 10),
         header.size() + fragment.size()},
        {"a fragment's index without its data", header + fragment + isoBox("moof", QByteArray(20, 'f')),
         header.size() + fragment.size()},
        {"inside a box's header", header + fragment + fragment.left(5), header.size() + fragment.size()},
        {"no fragment yet", header, header.size()},
        {"a box claiming less than its header", header + QByteArray::fromHex("00000004") + "free",
         header.size()},
        {"nothing", {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = c.bytes;
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        EXPECT_EQ(wholeFragmentsLength(buffer), c.whole);
    }
}

// What the writer had on disk when the run was killed plays to its last whole
// fragment, wherever in the next one the file was cut, and says when it began.
TEST(LeftMovie, AMovieAKilledRunLeftPlaysToItsLastWholeFragmentAndSaysWhenItBegan)
{
    QTemporaryDir folder;
    const QByteArray left = nineSecondsUnfinished(folder.path());
    ASSERT_GT(left.size(), 10000);
    QBuffer whole;
    whole.setData(left);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const qint64 fragments = wholeFragmentsLength(whole);
    ASSERT_GT(fragments, 0);

    for (const qint64 cut : {qint64(left.size()), fragments + 7, fragments + 2000}) {
        SCOPED_TRACE(cut);
        const QString path = folder.filePath(QStringLiteral("video-%1.mov").arg(cut));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(left.left(cut));
        file.close();

        const std::optional<LeftMovie> movie = readLeftMovie(path);

        ASSERT_TRUE(movie);
        EXPECT_EQ(movie->path, path);
        EXPECT_EQ(movie->firstHostTime, firstFrameTime);
        EXPECT_EQ(QFileInfo(path).size(), fragments);
        // Fragments begin at key frames, at most 4 s apart: the last one was still
        // being gathered, and what is before it plays from the first frame on.
        EXPECT_GE(movie->seconds, 9 - 4 - 0.5);
        EXPECT_LT(movie->seconds, 9);
        const QList<QImage> frames = test::decodeMovieFrames(path);
        EXPECT_NEAR(frames.size(), movie->seconds * 15, 0.5) << "its length is what it plays";
        for (qsizetype i = 0; i < frames.size(); ++i)
            ASSERT_EQ(test::pictureNumber(frames[i]), i);
    }
}

TEST(LeftMovie, NothingIsTakenForAMovieThatIsNotOneOrIsALink)
{
    QTemporaryDir folder;
    const QByteArray left = nineSecondsUnfinished(folder.path());
    const QString elsewhere = folder.filePath(QStringLiteral("elsewhere.mov"));
    QFile target(elsewhere);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write(left + "cut here");
    target.close();
    const QString link = folder.filePath(QStringLiteral("link.mov"));
    ASSERT_TRUE(QFile::link(elsewhere, link));
    const QString headerOnly = folder.filePath(QStringLiteral("header.mov"));
    QFile header(headerOnly);
    ASSERT_TRUE(header.open(QIODevice::WriteOnly));
    header.write(left.left(left.indexOf("moof") - 4)); // up to the first fragment's box
    header.close();

    EXPECT_FALSE(readLeftMovie(folder.filePath(QStringLiteral("missing.mov"))));
    EXPECT_FALSE(readLeftMovie(link));
    EXPECT_EQ(QFileInfo(elsewhere).size(), left.size() + 8) << "nothing written through the link";
    EXPECT_FALSE(readLeftMovie(headerOnly)) << "no picture before the first fragment";
    EXPECT_FALSE(readLeftMovie(folder.path()));
}

} // namespace
} // namespace quillora
