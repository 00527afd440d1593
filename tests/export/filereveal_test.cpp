#include "export/filereveal.h"

#include "support/temphome.h"
#include "support/waitceiling.h"

#include "qstringprinter.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace quillora {
namespace {

// No file manager answers on the test's bus, so the folder goes to the opener: a
// script standing in for xdg-open that notes what it was given and ends as told.
class FileRevealTest : public test::TempHomeTest {
protected:
    QString opener(int exitStatus)
    {
        const QString path = home.path() + QStringLiteral("/opener-%1").arg(exitStatus);
        test::writeFile(path, QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n")
                                  .arg(openedFile(), QString::number(exitStatus))
                                  .toUtf8());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QString openedFile() const { return home.path() + QStringLiteral("/opened"); }
    // The opener has ended and the reveal has answered it.
    static bool revealEnded()
    {
        return QTest::qWaitFor([] { return QCoreApplication::instance()->findChildren<QProcess *>().isEmpty(); },
                               60'000);
    }
};

TEST_F(FileRevealTest, AnOpenerThatFailsOrIsMissingSaysWhereTheFileIs)
{
    struct Case {
        const char *name;
        std::optional<int> exitStatus; // none: no such program
        bool saysWhere;
    };
    const Case cases[] = {
        {"xdg-open finds no method", 3, true},
        {"xdg-open fails otherwise", 1, true},
        {"no opener on the computer", std::nullopt, true},
        {"the folder opens", 0, false},
    };
    const QString written = home.path() + QStringLiteral("/Exports/My Talk.md");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(openedFile());
        QStringList said;
        const QString program = c.exitStatus ? opener(*c.exitStatus) : home.path() + QStringLiteral("/no-such-opener");

        FileReveal(program, [&](const QString &path) { said << path; }).reveal(written);

        ASSERT_TRUE(QTest::qWaitFor([&] { return !said.isEmpty() || QFile::exists(openedFile()); }, test::waitCeiling()));
        ASSERT_TRUE(revealEnded());
        EXPECT_EQ(said, c.saysWhere ? QStringList{written} : QStringList());
        if (c.exitStatus) {
            EXPECT_EQ(QString::fromUtf8(test::readFile(openedFile())),
                      QUrl::fromLocalFile(home.path() + QStringLiteral("/Exports")).toString());
        }
    }
}

} // namespace
} // namespace quillora
