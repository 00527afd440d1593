/*
 * Opens a window in a separate process and steers it with lines of text over that process's
 * standard input and output. The constructor waits for the helper to announce its window's id;
 * after that each change is one command, and the call blocks until the helper has answered it.
 */
#include "helperwindow.h"
#include "support/waitceiling.h"

#include <gtest/gtest.h>

namespace quillora::test {
namespace {

// name() gives "#ff0000"; the helper is passed "ff0000".
QString hex(QColor colour) { return colour.name().mid(1); }

} // namespace

HelperWindow::HelperWindow(const QString &title, QColor colour, QSize size)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(QUILLORA_TEST_WINDOW),
                    {title, hex(colour), QString::number(size.width()), QString::number(size.height())});
    if (!m_process.waitForStarted(test::waitCeiling()) || !m_process.waitForReadyRead(test::waitCeiling())) {
        ADD_FAILURE() << "the helper window did not open";
        return;
    }
    const QByteArray said = m_process.readLine().trimmed();
    if (!said.startsWith("window ")) {
        ADD_FAILURE() << "the helper window said " << said.toStdString();
        return;
    }
    // Skips the seven characters of "window ", so "window 42" gives 42; toUInt gives 0 for text
    // that is no number.
    m_id = said.mid(7).toUInt();
}

HelperWindow::~HelperWindow()
{
    // Ends the helper's input first and kills it only if it is still running five seconds later.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void HelperWindow::setColour(QColor colour) { command("colour " + hex(colour).toLatin1()); }
void HelperWindow::resize(QSize size) { command("size " + QByteArray::number(size.width()) + ' ' + QByteArray::number(size.height())); }
void HelperWindow::unmap() { command("unmap"); }
void HelperWindow::map() { command("map"); }
void HelperWindow::destroy() { command("destroy"); }

void HelperWindow::command(const QByteArray &line)
{
    m_process.write(line + '\n');
    // Output can arrive in pieces, so this waits for a whole line; a timeout or an exited helper
    // ends the loop, and the check below then fails.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(test::waitCeiling())) {
    }
    EXPECT_EQ(m_process.readLine().trimmed(), "ok") << "the helper window's answer to " << line.toStdString();
}

} // namespace quillora::test
