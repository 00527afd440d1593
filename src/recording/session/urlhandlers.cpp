#include "recording/session/urlhandlers.h"

#include "recording/recordinglogging.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <chrono>
#include <memory>
#include <utility>

namespace quillora {
namespace {

// `xdg-open` says within this whether nothing opens an address; a browser it started
// runs on in the foreground.
constexpr std::chrono::seconds openingAnswerTime{8};

} // namespace

bool desktopOpensUrl(const QUrl &url)
{
    if (url.scheme().isEmpty())
        return false;
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + url.scheme()});
    if (!query.waitForFinished(300)) {
        query.kill();
        query.waitForFinished(100);
        return false;
    }
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0
        && !query.readAllStandardOutput().trimmed().isEmpty();
}

void openOnTheDesktop(const QUrl &url, std::function<void(bool opened)> done)
{
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty()) {
        done(QDesktopServices::openUrl(url));
        return;
    }
    // The process belongs to the application, so a browser it still runs is left
    // alone by anything that ends here; it goes once it has answered.
    auto *opening = new QProcess(QCoreApplication::instance());
    auto answer = std::make_shared<std::function<void(bool)>>(std::move(done));
    const auto answerOnce = [answer](bool opened) {
        if (auto told = std::exchange(*answer, nullptr))
            told(opened);
    };
    QObject::connect(opening, &QProcess::errorOccurred, opening, [opening, answerOnce](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        qCWarning(lcRecording).noquote() << "xdg-open did not start:" << opening->errorString();
        answerOnce(false);
        opening->deleteLater();
    });
    QObject::connect(opening, &QProcess::finished, opening, [opening, answerOnce](int code, QProcess::ExitStatus status) {
        const bool opened = status == QProcess::NormalExit && code == 0;
        if (!opened)
            qCWarning(lcRecording) << "xdg-open could not open the address; it ended with" << code;
        answerOnce(opened);
        opening->deleteLater();
    });
    QTimer::singleShot(openingAnswerTime, opening, [answerOnce] { answerOnce(true); });
    // Nothing is read back: a browser it starts may write for hours.
    opening->setStandardInputFile(QProcess::nullDevice());
    opening->setStandardOutputFile(QProcess::nullDevice());
    opening->setStandardErrorFile(QProcess::nullDevice());
    // One argument, never read as an option: the address starts with its scheme.
    opening->start(xdgOpen, {url.toString(QUrl::FullyEncoded)});
}

} // namespace quillora
