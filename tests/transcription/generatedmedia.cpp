/*
 * Runs the ffmpeg command line tool to write test media; the silent WAV helper only supplies
 * arguments to the general one.
 */
#include "generatedmedia.h"
#include "support/waitceiling.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace quillora::test {

void generateMedia(const QString &path, const QStringList &arguments)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    // A fatal assertion leaves just this function, so a caller goes on unless it checks for the
    // failure itself.
    ASSERT_FALSE(ffmpeg.isEmpty()) << "the ffmpeg tool is needed to generate test media (scripts/deps installs it)";
    QProcess process;
    // After -- a path that starts with a dash is still taken as the output file.
    process.start(ffmpeg, QStringList{"-nostdin", "-v", "error", "-y"} + arguments + QStringList{"--", path});
    ASSERT_TRUE(process.waitForFinished(test::waitCeiling())) << "ffmpeg did not finish";
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

void generateSilentWav(const QString &path, int seconds)
{
    generateMedia(path, {"-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono", "-t", QString::number(seconds), "-c:a",
                         "pcm_u8"});
}

} // namespace quillora::test
