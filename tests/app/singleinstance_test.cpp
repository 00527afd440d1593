#include "app/singleinstance.h"

#include "support/temphome.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora {
namespace {

class SingleInstanceTest : public test::TempHomeTest {
protected:
    QString socketPath() const { return home.path() + QStringLiteral("/run/quillora.socket"); }
};

TEST_F(SingleInstanceTest, ASecondStartHandsItsFileToTheFirstAndStepsAside)
{
    SingleInstance first(socketPath());
    ASSERT_EQ(first.start(QString()), SingleInstance::Role::Primary);
    QSignalSpy opens(&first, &SingleInstance::openRequested);

    SingleInstance second(socketPath());
    EXPECT_EQ(second.start(QStringLiteral("/videos/lecture one.mp4")), SingleInstance::Role::HandedOver);
    ASSERT_TRUE(opens.wait(2000));
    EXPECT_EQ(opens.first().first().toString(), QStringLiteral("/videos/lecture one.mp4"));
}

TEST_F(SingleInstanceTest, ASecondStartWithoutAFileOnlyBringsTheWindowForward)
{
    SingleInstance first(socketPath());
    first.start(QString());
    QSignalSpy activations(&first, &SingleInstance::activationRequested);
    QSignalSpy opens(&first, &SingleInstance::openRequested);

    SingleInstance(socketPath()).start(QString());
    EXPECT_TRUE(activations.wait(2000));
    EXPECT_TRUE(opens.isEmpty());
}

TEST_F(SingleInstanceTest, ARequestThatIsNotOneBoundedAbsolutePathOpensNothing)
{
    SingleInstance first(socketPath());
    first.start(QString());
    QSignalSpy opens(&first, &SingleInstance::openRequested);
    for (const QByteArray &message : {QByteArray("relative/path.mp4\n"),
                                      QByteArray(SingleInstance::kMaxPathBytes + 10, '/') + '\n'}) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        ASSERT_TRUE(socket.waitForConnected(1000));
        socket.write(message);
        socket.waitForBytesWritten(1000);
        socket.disconnectFromServer();
    }
    QTest::qWait(200);
    EXPECT_TRUE(opens.isEmpty());
}

TEST_F(SingleInstanceTest, ASocketLeftByAnEndedProcessDoesNotStopTheNextStart)
{
    test::writeFile(socketPath(), "stale");
    SingleInstance start(socketPath());
    EXPECT_EQ(start.start(QString()), SingleInstance::Role::Primary);
    QSignalSpy activations(&start, &SingleInstance::activationRequested);
    SingleInstance(socketPath()).start(QString());
    EXPECT_TRUE(activations.wait(2000)) << "the new process listens in its place";
}

} // namespace
} // namespace quillora
