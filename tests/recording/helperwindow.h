#pragma once

#include <QColor>
#include <QProcess>
#include <QSize>
#include <QString>

#include <cstdint>

namespace quillora::test {

// A window of another process on the X server of $DISPLAY (tests/recording/
// testwindow.cpp), in one colour, which the test recolours, resizes, unmaps, maps or
// destroys. Each change has happened on the server when its call returns.
class HelperWindow {
public:
    HelperWindow(const QString &title, QColor colour, QSize size);
    ~HelperWindow();
    HelperWindow(const HelperWindow &) = delete;
    HelperWindow &operator=(const HelperWindow &) = delete;

    // 0 when the window could not be made (the constructor fails the test).
    std::uint32_t id() const { return m_id; }
    qint64 processId() const { return m_process.processId(); }

    void setColour(QColor colour);
    void resize(QSize size);
    void unmap();
    void map();
    void destroy();

private:
    void command(const QByteArray &line);

    QProcess m_process;
    std::uint32_t m_id = 0;
};

} // namespace quillora::test
