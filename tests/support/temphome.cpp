#include "support/temphome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <sys/stat.h>

namespace quillora::test {

TempHome::TempHome()
{
    const QString runtime = path() + QStringLiteral("/run");
    for (const QString &folder : {dataHome(), configHome(), cacheHome(), runtime})
        QDir().mkpath(folder);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", QFile::encodeName(path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    // QSettings fixes its folder on first use, so it is pointed here explicitly.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configHome());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configHome());
    QSettings().clear();
}

TempHome::~TempHome() { QSettings().clear(); }

namespace {

// CTest gives a test that asks for a display one slot of that resource, as
// CTEST_RESOURCE_GROUP_0_DISPLAY="id:N,slots:1"; scripts/with-test-services runs an X
// server per slot and lists them, space-separated, in QUILLORA_TEST_DISPLAYS. Windows
// on different servers never take each other's focus. Without either, DISPLAY stays.
void enterSlotDisplay()
{
    const QByteArray slot = qgetenv("CTEST_RESOURCE_GROUP_0_DISPLAY");
    const QList<QByteArray> displays = qgetenv("QUILLORA_TEST_DISPLAYS").split(' ');
    if (!slot.startsWith("id:"))
        return;
    bool isNumber = false;
    const qsizetype id = slot.mid(3, slot.indexOf(',') - 3).toLongLong(&isNumber);
    if (isNumber && id >= 0 && id < displays.size() && !displays[id].isEmpty())
        qputenv("DISPLAY", displays[id]);
}

} // namespace

void enterTestProcess(const QTemporaryDir &processHome)
{
    enterSlotDisplay();
    qputenv("HOME", QFile::encodeName(processHome.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(processHome.path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(processHome.path() + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(processHome.path() + QStringLiteral("/cache")));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillora"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillora"));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

int modeOf(const QString &path)
{
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return int(info.st_mode & 07777);
}

QString fixturePath(const QString &relative)
{
    return QStringLiteral(QUILLORA_FIXTURES_DIR "/") + relative;
}

} // namespace quillora::test
