/*
 * Checks how the extractor picks, starts and stops its child process, with small shell scripts in
 * a temporary home standing where ffmpeg is looked for. The scripts append to one log file and the
 * fixture turns that log back into a list of runs, so the tests compare what the child really
 * received. A script has to be in place before start() is called. The waits go through QTest,
 * which keeps handling Qt events meanwhile.
 */
#include "live/audiostreamextractor.h"

#include "childprocess.h"
#include "support/temphome.h"
#include "support/waitceiling.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace quillora {
namespace {

// The extractor's child, started with stand-in ffmpeg scripts at the candidate paths.
// A script logs the path it was started as and each argument, one per line, then
// "--end--", and goes on with `body`.
class AudioStreamExtractorTest : public test::TempHomeTest {
protected:
    QString candidate(int index) const { return home.path() + QStringLiteral("/bin%1/ffmpeg").arg(index); }
    QString logPath() const { return home.path() + QStringLiteral("/calls.log"); }
    QString pidPath() const { return home.path() + QStringLiteral("/child.pid"); }

    void givenScript(const QString &path, const QByteArray &body = "exit 0") const
    {
        // The quoted "$@" keeps an argument with spaces on one line. Since >> appends, a second
        // child shows up as a further record and does not overwrite the first.
        test::writeFile(path, "#!/bin/sh\n"
                              "{ echo \"$0\"; printf '%s\\n' \"$@\"; echo --end--; } >> '" + logPath().toUtf8() + "'\n"
                              + body + "\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The callback only counts windows and captures the fixture, so the extractor must not outlive
    // the test body that holds it.
    std::unique_ptr<AudioStreamExtractor> makeExtractor(std::chrono::milliseconds stopGrace = AudioStreamExtractor::kStopGrace)
    {
        return std::make_unique<AudioStreamExtractor>([this](std::vector<float>) { ++windows; },
                                                      QStringList{candidate(1), candidate(2), candidate(3)}, stopGrace);
    }

    // Each run: the path it was started as, then its arguments.
    QList<QStringList> runs() const
    {
        // Starts with one empty list for the run being read, and each "--end--" opens the next. A
        // log of "p", "-i", "--end--" gives {{p, -i}, {}} before the last entry is dropped.
        QList<QStringList> result{{}};
        for (const QString &line : QString::fromUtf8(test::readFile(logPath())).split(u'\n', Qt::SkipEmptyParts)) {
            if (line == u"--end--")
                result.append(QStringList());
            else
                result.last() << line;
        }
        // The last list is either empty or a run whose child is still writing, so callers see
        // complete runs only.
        result.removeLast();
        return result;
    }

    bool waitForRuns(qsizetype count) const
    {
        // Returns as soon as enough runs are complete; a test that forbids extra runs has to check
        // the exact number afterwards.
        return QTest::qWaitFor([&] { return runs().size() >= count; }, test::waitCeiling());
    }

    int windows = 0;
};

TEST_F(AudioStreamExtractorTest, TheChildGetsExactlyTheNineteenArgumentsWithTheAddressAsOne)
{
    const struct {
        const char *name;
        QString address;
    } cases[] = {
        {"stream_with_a_token", QStringLiteral("https://live.example/stream.m3u8?token=abc&x=1")},
        {"leading_hyphen", QStringLiteral("-f lavfi -i anullsrc")},
        {"spaces_and_quotes", QStringLiteral("http://live.example/a b 'c' \"d\" $(id) `id`")},
    };
    givenScript(candidate(1));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The log outlives a round of the loop, so without this the exact comparison below would
        // also see the previous address.
        QFile::remove(logPath());
        auto extractor = makeExtractor();
        extractor->start(c.address);
        ASSERT_TRUE(waitForRuns(1));

        const QStringList expected = {candidate(1), "-nostdin", "-reconnect", "1", "-reconnect_streamed", "1",
                                      "-reconnect_delay_max", "5", "-i", c.address, "-vn", "-f", "s16le", "-ar",
                                      "16000", "-ac", "1", "-loglevel", "warning", "-"};
        // The list has 20 entries, the path and then 19 arguments, which puts the address at index
        // 9 when the path is index 0.
        ASSERT_EQ(runs(), QList<QStringList>{expected});
        EXPECT_EQ(runs().front().mid(1).size(), 19);
        EXPECT_EQ(runs().front().at(9), c.address) << "the address is argument 9";
    }
}

TEST_F(AudioStreamExtractorTest, TheFirstExistingCandidateIsStarted)
{
    const struct {
        const char *name;
        QList<int> existing;
        std::optional<int> started;
    } cases[] = {
        {"only_the_second", {2}, 2},
        {"the_first_and_the_second", {1, 2}, 1},
        {"only_the_last", {3}, 3},
        {"none", {}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Scripts of the previous case are still in the same home and would be found first.
        for (int index = 1; index <= 3; ++index)
            QFile::remove(candidate(index));
        QFile::remove(logPath());
        for (const int index : c.existing)
            givenScript(candidate(index));

        auto extractor = makeExtractor();
        EXPECT_EQ(extractor->locateFFmpeg(), c.started ? std::optional(candidate(*c.started)) : std::nullopt);
        extractor->start(QStringLiteral("https://live.example/a.m3u8"));
        if (c.started) {
            ASSERT_TRUE(waitForRuns(1));
            EXPECT_EQ(runs().front().front(), candidate(*c.started));
        } else {
            EXPECT_FALSE(extractor->isRunning());
            // A start that must not happen cannot be waited for, so a wrongly started child gets a
            // fixed time to write its log.
            QTest::qWait(200);
            EXPECT_FALSE(QFile::exists(logPath())) << "a child was started";
        }
    }
}

TEST_F(AudioStreamExtractorTest, ASecondStartRunsNoSecondChild)
{
    // The child has to be alive at the second start() and through the 300 ms wait, so it sleeps
    // for 3 s.
    givenScript(candidate(1), "exec sleep 3");
    auto extractor = makeExtractor();
    extractor->start(QStringLiteral("https://live.example/a.m3u8"));
    const qint64 first = extractor->processId();
    extractor->start(QStringLiteral("https://live.example/b.m3u8"));
    ASSERT_TRUE(waitForRuns(1));
    QTest::qWait(300);
    EXPECT_EQ(runs().size(), 1);
    EXPECT_EQ(extractor->processId(), first);
}

TEST_F(AudioStreamExtractorTest, ACandidateThatCannotBeStartedLeavesNoChild)
{
    givenScript(candidate(1));
    // The file exists but lacks the execute bit, and the other two candidates were never written,
    // so no child can run.
    QFile::setPermissions(candidate(1), QFile::ReadOwner | QFile::WriteOwner);
    auto extractor = makeExtractor();
    extractor->start(QStringLiteral("https://live.example/a.m3u8"));
    QTest::qWait(200);
    EXPECT_FALSE(extractor->isRunning());
    EXPECT_FALSE(QFile::exists(logPath()));
    extractor->stop();
    EXPECT_EQ(windows, 0);
}

TEST_F(AudioStreamExtractorTest, AChildThatIgnoresTheStopIsKilledAfterTheGrace)
{
    // An ignored signal stays ignored across exec, and exec keeps the process id, so the written
    // id is that of a sleep that ignores TERM. The id is written after the trap, so reading it
    // proves the trap is set.
    givenScript(candidate(1), "trap '' TERM; echo $$ > '" + pidPath().toUtf8() + "'; exec sleep 30");
    // A grace far longer than a busy machine takes to return from stop().
    auto extractor = makeExtractor(3s);
    extractor->start(QStringLiteral("https://live.example/a.m3u8"));
    // The shell creates the file before echo fills it, so the wait is for content and not for
    // existence.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !test::readFile(pidPath()).trimmed().isEmpty(); }, test::waitCeiling()));
    const qint64 pid = test::readFile(pidPath()).trimmed().toLongLong();
    ASSERT_EQ(pid, extractor->processId());

    QElapsedTimer clock;
    clock.start();
    extractor->stop();
    EXPECT_FALSE(extractor->isRunning()) << "stop forgets the child at once";
    // A stop() that sat out the grace would need at least 3000 ms, so 1500 ms tells the two apart
    // with room for a slow machine.
    EXPECT_LT(clock.elapsed(), 1500) << "stop waited for the child";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !test::processExists(pid); }, test::waitCeiling())) << "the child outlived the grace";
}

} // namespace
} // namespace quillora
