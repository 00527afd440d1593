/*
 * Plays several starts of the program inside one process, each a SingleInstance on the same socket
 * path. The role that start() returns tells how it ended: Primary listens, HandedOver has passed
 * its request to the listener, and AlreadyRunning found a holder of the lock that took no
 * connection. The listener reports requests as signals from the event loop, so a test sets up its
 * spies first and then waits. A lock file beside the socket, not the socket file itself, decides
 * whether a process is still there.
 */
#include "app/singleinstance.h"

#include "support/temphome.h"
#include "support/waitceiling.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace quillora {
namespace {

class SingleInstanceTest : public test::TempHomeTest {
protected:
    // Lies below the temporary home, so a running copy of the program is not reached by these
    // tests.
    QString socketPath() const { return home.path() + QStringLiteral("/run/quillora.socket"); }
};

TEST_F(SingleInstanceTest, ASecondStartHandsItsFileToTheFirstAndStepsAside)
{
    SingleInstance first(socketPath());
    ASSERT_EQ(first.start(QString()), SingleInstance::Role::Primary);
    QSignalSpy opens(&first, &SingleInstance::openRequested);

    SingleInstance second(socketPath());
    EXPECT_EQ(second.start(QStringLiteral("/videos/lecture one.mp4")), SingleInstance::Role::HandedOver);
    // QSignalSpy::wait counts emissions made while it waits, so the request must be reported from
    // the event loop here and not already inside second.start().
    ASSERT_TRUE(opens.wait(test::waitCeiling()));
    EXPECT_EQ(opens.first().first().toString(), QStringLiteral("/videos/lecture one.mp4"));
}

TEST_F(SingleInstanceTest, ASecondStartWithoutAFileOnlyBringsTheWindowForward)
{
    SingleInstance first(socketPath());
    first.start(QString());
    QSignalSpy activations(&first, &SingleInstance::activationRequested);
    QSignalSpy opens(&first, &SingleInstance::openRequested);

    // The temporary is destroyed at the end of this statement, so its request has to outlive the
    // sender.
    SingleInstance(socketPath()).start(QString());
    EXPECT_TRUE(activations.wait(test::waitCeiling()));
    EXPECT_TRUE(opens.isEmpty());
}

TEST_F(SingleInstanceTest, ARequestThatIsNotOneBoundedAbsolutePathOpensNothing)
{
    SingleInstance first(socketPath());
    first.start(QString());
    QSignalSpy opens(&first, &SingleInstance::openRequested);
    // The first message fails for being relative. The second begins with a slash and so looks
    // absolute; its length, ten bytes over the limit, is what rules it out.
    for (const QByteArray &message : {QByteArray("relative/path.mp4\n"),
                                      QByteArray(SingleInstance::kMaxPathBytes + 10, '/') + '\n'}) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        ASSERT_TRUE(socket.waitForConnected(test::waitCeiling()));
        socket.write(message);
        socket.waitForBytesWritten(test::waitCeiling());
        socket.disconnectFromServer();
    }
    // A refused request gives no signal to wait for, so the event loop gets a fixed 200 ms in
    // which a wrong open would show.
    QTest::qWait(200);
    EXPECT_TRUE(opens.isEmpty());
}

TEST_F(SingleInstanceTest, ASocketLeftByAnEndedProcessDoesNotStopTheNextStart)
{
    // A plain file stands in for the left socket. No one holds the lock, so the path may be taken
    // over.
    test::writeFile(socketPath(), "stale");
    SingleInstance start(socketPath());
    EXPECT_EQ(start.start(QString()), SingleInstance::Role::Primary);
    QSignalSpy activations(&start, &SingleInstance::activationRequested);
    SingleInstance(socketPath()).start(QString());
    EXPECT_TRUE(activations.wait(test::waitCeiling())) << "the new process listens in its place";
}

TEST_F(SingleInstanceTest, ARunningProcessThatDoesNotAcceptKeepsItsSocketAndStaysTheOnlyOne)
{
    // GIVEN a running process that holds the lock but takes no connection now
    // (busy, or its backlog full): its socket answers no one
    test::writeFile(socketPath(), "the running process's socket");
    // flock belongs to the open file description, so this lock shuts out another open of the same
    // file even within one process. The name must be the socket path plus .lock, or the later
    // start would find the lock free.
    const int lock = ::open(QFile::encodeName(socketPath() + ".lock").constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

    // WHEN another start comes THEN it steps aside and the socket stays
    SingleInstance later(socketPath(), std::chrono::milliseconds(300));
    // AlreadyRunning rather than HandedOver: the video path reached no one.
    EXPECT_EQ(later.start(QStringLiteral("/videos/a.mp4")), SingleInstance::Role::AlreadyRunning);
    EXPECT_EQ(test::readFile(socketPath()), "the running process's socket");

    // AND once that process ends, the next start takes over
    ::close(lock);
    // Closing the descriptor released the lock although the lock file is still on disk, so its
    // mere presence must not stop a start.
    SingleInstance next(socketPath());
    EXPECT_EQ(next.start(QString()), SingleInstance::Role::Primary);
}

TEST_F(SingleInstanceTest, WithoutAUsableRuntimeFolderTheSocketGoesToAPrivateFolderOfOurs)
{
    // GIVEN a runtime folder, and Qt's own fallback for it, that are not folders at all
    test::writeFile(home.path() + "/not-a-folder", "x");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path() + "/not-a-folder"));
    test::writeFile(home.path() + "/tmp/runtime-" + QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name), "x");
    // Qt falls back to a folder runtime-<user> in the temporary folder, which follows TMPDIR, so
    // the file just written sits where that folder would be.
    qputenv("TMPDIR", QFile::encodeName(home.path() + "/tmp"));

    // WHEN the socket's place is asked for
    const QString path = SingleInstance::defaultSocketPath();
    // Unset before the first ASSERT, which would leave the test early and keep the variable for
    // later tests.
    qunsetenv("TMPDIR");

    // THEN it is a private folder of ours, never the root
    ASSERT_TRUE(path.startsWith(home.path() + "/")) << path.toStdString();
    EXPECT_TRUE(path.endsWith("/quillora.socket"));
    struct stat info {};
    // lstat does not follow links, so a link to a folder would fail the S_ISDIR check. The mask
    // 0777 then strips the file type and leaves the permission bits, 0700 for the owner alone.
    ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(path).path()).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(SingleInstance(path).start(QString()), SingleInstance::Role::Primary);
}

} // namespace
} // namespace quillora
