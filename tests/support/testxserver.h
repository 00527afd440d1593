#pragma once

#include "support/environmentoverride.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillora::test {

// An X server of one test's own: a fresh Xvfb with DISPLAY pointed at it while it
// lives, so the windows a test makes, and what it sets on the root window, never reach
// the suite's X server, where view tests take screenshots and click. `arguments` go to
// Xvfb as they are ({"-extension", "MIT-SHM"} leaves that extension out).
class TestXServer {
public:
    explicit TestXServer(const QStringList &arguments = {});
    ~TestXServer();
    TestXServer(const TestXServer &) = delete;
    TestXServer &operator=(const TestXServer &) = delete;

    // Whether the server answered; the constructor fails the test when it did not.
    bool isRunning() const { return m_display.has_value(); }
    QString display() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
    std::optional<EnvironmentOverride> m_display;
};

} // namespace quillora::test
