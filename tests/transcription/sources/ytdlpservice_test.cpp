/*
 * Tests the service that runs yt-dlp to turn a page address into a stream address, using shell
 * scripts in its place. A test writes a script to one of two candidate paths, asks for an address,
 * and compares the result and the log of every run with what it expects. The service looks for the
 * tool, keeps the path it found, and tries first without cookies and then with one browser after
 * another. Time-outs and stops are checked on real child processes, by process id.
 */
#include "transcription/sources/ytdlpservice.h"
#include "awaittask.h"
#include "support/temphome.h"
#include "support/waitceiling.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>

using namespace std::chrono_literals;

namespace quillora {
namespace {

const QString kPage = QStringLiteral("https://live.example/watch?v=1&x=2");
const QString kFormat = QStringLiteral("best[height<=720]/best");

// A stand-in for yt-dlp that logs every run's arguments, one per line, with a line
// "--end--" after each run; `body` decides what the run prints and how it exits.
// "$browser" holds the --cookies-from-browser value, or "none".
QByteArray fakeToolScript(const QString &logPath, const QByteArray &body)
{
    // The arguments are logged before the body runs, so a run that fails or is killed still leaves
    // its entry. The loop remembers the argument before the current one: after
    // "--cookies-from-browser", "safari" ends up in `browser`.
    return "#!/bin/sh\n"
           "printf '%s\\n' \"$@\" >> '" + logPath.toUtf8() + "'\n"
           "echo --end-- >> '" + logPath.toUtf8() + "'\n"
           "browser=none; previous=\n"
           "for a in \"$@\"; do [ \"$previous\" = --cookies-from-browser ] && browser=$a; previous=$a; done\n" + body + "\n";
}

class YtDlpServiceTest : public test::TempHomeTest {
protected:
    QString toolPath(int index) const { return home.path() + QStringLiteral("/tools%1/yt-dlp").arg(index); }
    QString logPath() const { return home.path() + QStringLiteral("/calls.log"); }

    void givenTool(const QString &path, const QByteArray &body) const
    {
        // The script is started as a program of its own, so it needs the execute permission on top
        // of its first line.
        test::writeFile(path, fakeToolScript(logPath(), body));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Each run's argument list, in the order the runs happened.
    QList<QStringList> runs() const
    {
        // Starts with one open list, and each end marker closes it and opens the next. After two
        // runs there are three lists, the last one empty, which is why it is removed at the end.
        // Blank lines are skipped, so an empty argument would not show up here.
        QList<QStringList> result{{}};
        for (const QString &line : QString::fromUtf8(test::readFile(logPath())).split(u'\n', Qt::SkipEmptyParts)) {
            if (line == u"--end--")
                result.append(QStringList());
            else
                result.last() << line;
        }
        result.removeLast();
        return result;
    }

    // The value() call needs the wait to have finished in time. An empty optional inside it means
    // that the service found no address.
    std::optional<QString> resolve(const QString &address = kPage)
    {
        return test::awaitTaskWithin(service.resolveStreamURL(address, kFormat)).value();
    }

    // `toolPath` needs `home`, which belongs to the base class and is therefore ready here. The
    // service reads the list through a callback, and as the later member it is destroyed before
    // the list.
    QStringList candidates{toolPath(1), toolPath(2)};
    YtDlpService service{[this] { return candidates; }};
};

QStringList expectedArguments(const QString &address, const char *browser = nullptr)
{
    // The browser pair, when there is one, comes before "--". That mark ends the options, so an
    // address that begins with a dash is still taken as an address.
    QStringList arguments = {"-g", "-f", kFormat, "--no-warnings"};
    if (browser)
        arguments << "--cookies-from-browser" << browser;
    return arguments << "--" << address;
}

TEST_F(YtDlpServiceTest, APlainFailureRetriesWithSafariAndTakesItsFirstNonEmptyLine)
{
    // With safari the script prints two empty lines, then the address with blanks and a tab around
    // it, then a second address. The result is the first line with text in it, trimmed.
    givenTool(toolPath(1), "if [ $browser = safari ]; then printf '\\n\\n  https://media.example/a.m3u8\\t\\nhttps://second\\n'; exit 0; fi\n"
                           "echo 'ERROR: sign in to confirm' >&2; exit 1");
    EXPECT_EQ(resolve(), QStringLiteral("https://media.example/a.m3u8"));
    EXPECT_EQ(runs(), (QList<QStringList>{expectedArguments(kPage), expectedArguments(kPage, "safari")}));
}

TEST_F(YtDlpServiceTest, EveryFailedRunMovesToTheNextBrowserInOrder)
{
    // An address on standard output is not enough: the run must also exit by itself with status 0.
    // Output that is blank or not valid UTF-8 (the byte 377 in octal) counts as a failure too.
    const struct {
        const char *name;
        QByteArray body;
    } cases[] = {
        {"exit_status_1_with_an_address", "echo https://media.example/a; exit 1"},
        {"exit_0_with_only_empty_lines", "printf '\\n\\n\\n'; exit 0"},
        {"exit_0_with_only_blanks", "printf '  \\t\\n'; exit 0"},
        {"killed_by_a_signal", "echo https://media.example/a; kill -9 $$"},
        {"not_utf8", "printf 'https://media.example/\\377\\n'; exit 0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The script appends to the log, so the runs of the case before would otherwise be counted
        // again.
        QFile::remove(logPath());
        givenTool(toolPath(1), c.body);
        EXPECT_EQ(resolve(), std::nullopt);
        // Six runs for one request: one without cookies, then the five browsers in this fixed
        // order. The path stays cached although all of them failed.
        EXPECT_EQ(runs(), (QList<QStringList>{expectedArguments(kPage), expectedArguments(kPage, "safari"),
                                              expectedArguments(kPage, "chrome"), expectedArguments(kPage, "firefox"),
                                              expectedArguments(kPage, "edge"), expectedArguments(kPage, "brave")}));
        EXPECT_EQ(service.cachedBinaryPath(), toolPath(1));
    }
}

TEST_F(YtDlpServiceTest, AddressesAndFormatsReachTheToolAsSingleArguments)
{
    givenTool(toolPath(1), "echo https://media.example/ok");
    // Starts like an option and holds spaces, quotes and shell commands. One logged argument with
    // the same text shows that no shell took it apart, and the missing file shows that nothing in
    // it was run.
    const QString hostile = QStringLiteral("--exec=touch pwned; $(id) `id` 'q\" *");
    EXPECT_EQ(resolve(hostile), QStringLiteral("https://media.example/ok"));
    EXPECT_EQ(runs(), (QList<QStringList>{expectedArguments(hostile)}));
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
}

TEST_F(YtDlpServiceTest, AChildFillingStandardErrorDoesNotStall)
{
    // A megabyte is far more than a pipe holds, and it comes before the answer.
    givenTool(toolPath(1), "head -c 1048576 /dev/zero | tr '\\0' e >&2\n"
                           "echo https://media.example/after-noise; exit 0");
    // Awaited here rather than through `resolve`, so that a stall is reported with its own
    // message.
    const auto result = test::awaitTaskWithin(service.resolveStreamURL(kPage, kFormat));
    ASSERT_TRUE(result.has_value()) << "the resolution did not finish";
    EXPECT_EQ(*result, QStringLiteral("https://media.example/after-noise"));
}

TEST_F(YtDlpServiceTest, ALargeOutputIsReadWhileTheChildRuns)
{
    // The answer is followed by 2 MiB on one line, more than a pipe holds. Unless the output is
    // read as it comes, the child blocks while writing and never exits.
    givenTool(toolPath(1), "echo https://media.example/first; head -c 2097152 /dev/zero | tr '\\0' o; echo; exit 0");
    const auto result = test::awaitTaskWithin(service.resolveStreamURL(kPage, kFormat));
    ASSERT_TRUE(result.has_value()) << "the resolution did not finish";
    EXPECT_EQ(*result, QStringLiteral("https://media.example/first"));
}

TEST_F(YtDlpServiceTest, TheEventLoopKeepsRunningWhileTheChildWorks)
{
    givenTool(toolPath(1), "sleep 0.5; echo https://media.example/slow");
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // At 20 ms a tick, half a second has room for about 25. Asking for only 5 leaves slack for a
    // busy machine and would still fail if the wait blocked the event loop.
    ticker.start(20);
    EXPECT_EQ(resolve(), QStringLiteral("https://media.example/slow"));
    EXPECT_GE(ticks, 5);
}

// A tool that never answers: it records its process id and becomes a sleep of that id.
const QByteArray kHangingTool = "echo $$ > \"$(dirname \"$0\")/pid\"; exec sleep 1000";

// Signal 0 is not delivered; the call only reports whether the process can be signalled. A child
// that has ended but was not waited for still counts as existing, so false also means that it was
// reaped.
bool processExists(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0;
}

TEST_F(YtDlpServiceTest, AHangingToolIsStoppedAtTheTimeOutAndNotRetried)
{
    givenTool(toolPath(1), kHangingTool);
    // Long enough for the tool to start and write its pid on a loaded machine.
    YtDlpService impatient([this] { return candidates; }, 2s);
    QElapsedTimer clock;
    clock.start();
    const auto result = test::awaitTaskWithin(impatient.resolveStreamURL(kPage, kFormat));
    ASSERT_TRUE(result.has_value()) << "the resolution did not finish";
    EXPECT_EQ(*result, std::nullopt);
    // The tool would sleep for 1000 s; however busy the machine, the time out ends it long before.
    EXPECT_LT(clock.elapsed(), 30'000);
    // A time-out ends the whole request. Other failures move on to the next browser, but here one
    // run is all there is.
    EXPECT_EQ(runs(), (QList<QStringList>{expectedArguments(kPage)}));

    const qint64 pid = test::readFile(home.path() + QStringLiteral("/tools1/pid")).trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(processExists(pid)) << "the stopped child is still running";
}

TEST_F(YtDlpServiceTest, StoppingEndsARunningChildAndStartsNoOther)
{
    givenTool(toolPath(1), kHangingTool);
    const QString pidPath = home.path() + QStringLiteral("/tools1/pid");
    auto pending = service.resolveStreamURL(kPage, kFormat);
    QElapsedTimer clock;
    clock.start();
    // Nothing awaits the task yet, so events are handled by hand to let the child start. The loop
    // waits for text in the file, not just for the file, because the shell creates it before
    // writing the id.
    while (test::readFile(pidPath).trimmed().isEmpty() && clock.elapsed() < test::waitCeiling())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const qint64 pid = test::readFile(pidPath).trimmed().toLongLong();
    ASSERT_GT(pid, 0) << "the tool did not start";

    // The stop must end the pending request with no address, and the killed run must not count as
    // a failure that tries the next browser.
    service.stopRunningTools();
    const auto result = test::awaitTaskWithin(std::move(pending));
    ASSERT_TRUE(result.has_value()) << "the resolution did not finish";
    EXPECT_EQ(*result, std::nullopt);
    EXPECT_FALSE(processExists(pid)) << "the child outlived the stop";
    EXPECT_EQ(runs(), (QList<QStringList>{expectedArguments(kPage)}));
    // The stop is lasting: a later request on the same service gives nothing, and the log still
    // holds the single run from before.
    EXPECT_EQ(test::awaitTaskWithin(service.resolveStreamURL(kPage, kFormat)).value(), std::nullopt);
    EXPECT_EQ(runs().size(), 1);
}

TEST_F(YtDlpServiceTest, NoToolMeansNoRunAndTheNextCallSearchesAgain)
{
    EXPECT_EQ(service.locateYtDlp(), std::nullopt);
    EXPECT_EQ(resolve(), std::nullopt);
    EXPECT_FALSE(QFile::exists(logPath()));
    // A search that finds nothing is not remembered. That is why the tool written next, at the
    // second candidate path, is found by the same service.
    EXPECT_EQ(service.cachedBinaryPath(), std::nullopt);

    givenTool(toolPath(2), "echo https://media.example/found");
    EXPECT_EQ(resolve(), QStringLiteral("https://media.example/found"));
}

TEST_F(YtDlpServiceTest, TheFirstExistingCandidateIsUsedAndKept)
{
    givenTool(toolPath(1), "echo https://media.example/one");
    givenTool(toolPath(2), "echo https://media.example/two");
    EXPECT_EQ(service.locateYtDlp(), toolPath(1));
    EXPECT_EQ(resolve(), QStringLiteral("https://media.example/one"));

    // The cached path is not tested again: once it is gone every run fails to start.
    ASSERT_TRUE(QFile::remove(toolPath(1)));
    EXPECT_EQ(resolve(), std::nullopt);
    EXPECT_EQ(service.cachedBinaryPath(), toolPath(1));
}

TEST_F(YtDlpServiceTest, AFileThatCannotRunCountsAsAFailedStart)
{
    // The file exists but has no execute permission from this test and no script line. Being there
    // is enough for it to be chosen and cached, and it only fails when it is started.
    test::writeFile(toolPath(1), "not a program");
    EXPECT_EQ(resolve(), std::nullopt);
    EXPECT_EQ(service.cachedBinaryPath(), toolPath(1));
}

TEST_F(YtDlpServiceTest, DefaultCandidatesFollowThePyenvListingAndEndWithTheSystemTool)
{
    const QString versions = home.path() + QStringLiteral("/.pyenv/versions");
    for (const char *name : {"3.12.1", "3.10.4", "3.11.0"})
        QDir().mkpath(versions + u'/' + QLatin1String(name) + QStringLiteral("/bin"));
    // A plain file among the versions gets a candidate path like any folder, because the listing
    // does not look at what an entry is.
    test::writeFile(versions + QStringLiteral("/notes.txt"), "a plain file");

    // The expected order is read from the directory itself, since readdir promises no order. A
    // list written out here, or a sorted one, could differ from one file system to the next.
    QStringList listed;
    DIR *dir = opendir(QFile::encodeName(versions).constData());
    ASSERT_NE(dir, nullptr);
    while (dirent *entry = readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != u"." && name != u"..")
            listed << versions + u'/' + name + QStringLiteral("/bin/yt-dlp");
    }
    closedir(dir);

    // The fixed paths surround the listed ones, and none of them has to exist to be a candidate.
    const QStringList expected =
        QStringList{"/usr/local/bin/yt-dlp", "/opt/homebrew/bin/yt-dlp"} + listed + QStringList{"/usr/bin/yt-dlp"};
    EXPECT_EQ(YtDlpService::defaultCandidates(), expected);
}

TEST_F(YtDlpServiceTest, DefaultCandidatesWithoutPyenv)
{
    // The temporary home has no .pyenv folder here, so just the three fixed paths are left, in the
    // same order.
    EXPECT_EQ(YtDlpService::defaultCandidates(),
              (QStringList{"/usr/local/bin/yt-dlp", "/opt/homebrew/bin/yt-dlp", "/usr/bin/yt-dlp"}));
}

} // namespace
} // namespace quillora
