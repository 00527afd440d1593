#include "transcription/sources/ytdlpservice.h"

#include "transcription/transcriptionlogging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStringDecoder>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <array>
#include <utility>

namespace quillora {
namespace {

// One signal for the three ways a run ends: it finished, it never started, or it
// ran out of time. QProcess's own started and stateChanged signals are private, so
// they cannot be awaited safely.
class RunEnded : public QObject {
    Q_OBJECT
public:
    bool reached = false;
    bool timedOut = false;

    void reach()
    {
        if (reached)
            return;
        reached = true;
        emit ended();
    }

signals:
    void ended();
};

// The plain run first, then each browser whose cookies may get past a sign-in wall.
const std::array<std::optional<QString>, 6> kCookieRetries = {
    std::nullopt,           QStringLiteral("safari"), QStringLiteral("chrome"),
    QStringLiteral("firefox"), QStringLiteral("edge"),   QStringLiteral("brave"),
};

QString trimSpacesAndTabs(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

// A stream address is a few kilobytes at most; what a child prints past this is not
// read, and the child is stopped.
constexpr qint64 maximumAnswerBytes = 64 * 1024;

QString firstNonEmptyLine(const QByteArray &output)
{
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8(output);
    if (utf8.hasError())
        return {};
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : trimSpacesAndTabs(lines.front());
}

// The lines `output` ends, without the one it was cut inside.
QByteArray wholeLines(const QByteArray &output)
{
    return output.left(output.lastIndexOf('\n') + 1);
}

} // namespace

YtDlpService::YtDlpService(CandidateList candidates, std::chrono::milliseconds runTimeout, QObject *parent)
    : QObject(parent), m_candidates(std::move(candidates)), m_runTimeout(runTimeout)
{
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &YtDlpService::stopRunningTools);
}

YtDlpService::~YtDlpService()
{
    stopRunningTools();
}

void YtDlpService::stopRunningTools()
{
    m_stopped = true;
    // Only the signal is sent here: the runs waiting on these children own them and
    // clean up when the event loop reports the end.
    for (QProcess *process : std::as_const(m_running))
        process->kill();
}

YtDlpService &YtDlpService::shared()
{
    static YtDlpService instance;
    return instance;
}

QStringList YtDlpService::defaultCandidates()
{
    QStringList candidates = {QStringLiteral("/usr/local/bin/yt-dlp"), QStringLiteral("/opt/homebrew/bin/yt-dlp")};
    const QString versions = QDir::homePath() + QStringLiteral("/.pyenv/versions");
    const QStringList entries =
        QDir(versions).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &entry : entries)
        candidates << versions + u'/' + entry + QStringLiteral("/bin/yt-dlp");
    candidates << QStringLiteral("/usr/bin/yt-dlp");
    return candidates;
}

std::optional<QString> YtDlpService::locateYtDlp()
{
    if (m_cachedBinaryPath)
        return m_cachedBinaryPath;
    for (const QString &candidate : m_candidates()) {
        if (QFileInfo::exists(candidate)) {
            m_cachedBinaryPath = candidate;
            return candidate;
        }
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> YtDlpService::resolveStreamURL(QString address, QString format)
{
    if (!locateYtDlp())
        co_return std::nullopt;
    QPointer<YtDlpService> self(this);
    for (const std::optional<QString> &browser : kCookieRetries) {
        const std::optional<QString> binary = self->locateYtDlp();
        if (!binary)
            continue;
        const RunResult run = co_await attemptResolve(*binary, address, format, browser);
        if (!self || self->m_stopped)
            co_return std::nullopt;
        if (run.end == RunEnd::Answered)
            co_return run.line;
        if (run.end == RunEnd::TimedOut)
            co_return std::nullopt;
    }
    co_return std::nullopt;
}

QCoro::Task<YtDlpService::RunResult> YtDlpService::attemptResolve(QString binary, QString address, QString format,
                                                                  std::optional<QString> browser)
{
    if (m_stopped)
        co_return RunResult{};
    QStringList arguments = {QStringLiteral("-g"), QStringLiteral("-f"), format, QStringLiteral("--no-warnings")};
    if (browser)
        arguments << QStringLiteral("--cookies-from-browser") << *browser;
    // "--" keeps an address that begins with a hyphen from being read as an option.
    arguments << QStringLiteral("--") << address;

    QProcess process;
    process.setProgram(binary);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    // Both pipes are emptied as data arrives, so a chatty child never stalls on a full
    // pipe; what it says on standard error is dropped. Its answer is read up to the
    // bound, and a child that goes on past it is stopped.
    QByteArray output;
    bool overlong = false;
    const auto readAnswer = [&] {
        output += process.read(maximumAnswerBytes - output.size());
        if (process.bytesAvailable() > 0 && !overlong) {
            overlong = true;
            process.kill();
        }
    };
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, readAnswer);
    QObject::connect(&process, &QProcess::readyReadStandardError, &process,
                     [&] { process.readAllStandardError(); });

    // A start can fail inside start() or later from the event loop; a failed start
    // reports an error and never finishes.
    RunEnded run;
    QObject::connect(&process, &QProcess::finished, &run, &RunEnded::reach);
    QObject::connect(&process, &QProcess::errorOccurred, &run, [&run](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            run.reach();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &run, [&run] {
        run.timedOut = true;
        run.reach();
    });

    QPointer<YtDlpService> self(this);
    m_running.insert(&process);
    deadline.start(m_runTimeout);
    process.start(QIODevice::ReadOnly);
    if (!run.reached)
        co_await qCoro(&run, &RunEnded::ended);
    deadline.stop();
    if (self)
        self->m_running.remove(&process);

    if (run.timedOut) {
        qCWarning(lcTranscription).noquote() << "yt-dlp gave no answer within"
                                             << std::chrono::duration_cast<std::chrono::seconds>(m_runTimeout).count()
                                             << "seconds and was stopped:" << binary;
        process.kill();
        process.waitForFinished(1000);
        co_return RunResult{RunEnd::TimedOut, std::nullopt};
    }
    if (process.error() == QProcess::FailedToStart)
        co_return RunResult{};
    readAnswer();
    process.readAllStandardError();

    if (overlong) {
        qCWarning(lcTranscription).noquote() << "yt-dlp printed more than" << maximumAnswerBytes
                                             << "bytes and was stopped:" << binary;
        // Stopped by us, it gave no exit status: only a line it finished before the bound counts.
        output = wholeLines(output);
    } else if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        co_return RunResult{};
    }
    const QString line = firstNonEmptyLine(output);
    if (line.isEmpty())
        co_return RunResult{};
    co_return RunResult{RunEnd::Answered, line};
}

} // namespace quillora

#include "ytdlpservice.moc"
