#pragma once

#include <QString>
#include <QStringList>

namespace quillora::test {

// Every message of the application's own categories ("quillora.…") while it lives,
// debug and info ones included, kept instead of printed; the handler and the
// category levels before it are back once it goes. Messages from any thread are
// kept. One at a time.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // The messages of `category`, in the order they were logged.
    QStringList lines(const char *category) const;
    // The messages of `category` logged as warnings or worse.
    QStringList warnings(const char *category) const;
};

} // namespace quillora::test
