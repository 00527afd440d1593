#pragma once

#include <QString>

namespace quillora::test {

// Makes a file unwritable for this process while it lives, and writable again after.
// Permission bits do not stop root, which the test runs may be, so as root the file
// is marked immutable instead. `active()` is false when neither could be done.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(QString path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    bool active() const { return m_active; }

private:
    QString m_path;
    bool m_immutable = false;
    bool m_active = false;
};

} // namespace quillora::test
