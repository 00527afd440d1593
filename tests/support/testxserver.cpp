#include "support/testxserver.h"
#include "support/waitceiling.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace quillora::test {

TestXServer::TestXServer(const QStringList &arguments)
{
    // Xvfb picks a free display number and tells it on the descriptor given. Without
    // -noreset it starts over whenever its last client leaves, dropping a connection
    // that is still being set up.
    m_server.start(QStringLiteral("Xvfb"), QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                       QStringLiteral("-screen"), QStringLiteral("0"),
                                                       QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                                       QStringLiteral("tcp"), QStringLiteral("-noreset")}
                                               + arguments);
    QElapsedTimer waited;
    waited.start();
    QByteArray said;
    while (waited.elapsed() < waitCeiling() && m_server.state() != QProcess::NotRunning) {
        m_server.waitForReadyRead(100);
        said += m_server.readAllStandardOutput();
        if (said.endsWith('\n')) {
            m_name = u':' + QString::fromLatin1(said.trimmed());
            m_display.emplace("DISPLAY", QFile::encodeName(m_name));
            return;
        }
    }
    ADD_FAILURE() << "the test's X server did not start (scripts/deps installs xvfb): "
                  << m_server.readAllStandardError().toStdString();
}

TestXServer::~TestXServer()
{
    m_display.reset();
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(10000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
}

} // namespace quillora::test
