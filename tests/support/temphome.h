#pragma once

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillora::test {

// A fresh home for one test: HOME and the XDG folders point into a temporary
// folder, and user settings are written there, so no test touches the real home
// or sees another test's files.
class TempHome {
public:
    TempHome();
    ~TempHome();

    QString path() const { return m_dir.path(); }
    QString dataHome() const { return path() + QStringLiteral("/data"); }
    QString configHome() const { return path() + QStringLiteral("/config"); }
    QString cacheHome() const { return path() + QStringLiteral("/cache"); }
    // The application folder as the code under test computes it.
    QString applicationFolder() const { return dataHome() + QStringLiteral("/Quillora"); }

private:
    QTemporaryDir m_dir;
};

// A GoogleTest fixture with a TempHome per test.
class TempHomeTest : public ::testing::Test {
protected:
    TempHome home;
};

// The set-up every test main does before its application object: HOME and the XDG
// folders point into `processHome`, and the application has its own name, so no
// test binary touches the real home; DISPLAY is the X server of the display slot
// CTest gave the test, so display tests can run side by side.
void enterTestProcess(const QTemporaryDir &processHome);

// Writes `bytes` to `path`, creating parent folders; fails the test on error.
void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);
// The permission bits of a file or folder, followed through links.
int modeOf(const QString &path);
// The path of a committed fixture file under tests/fixtures.
QString fixturePath(const QString &relative);

} // namespace quillora::test
