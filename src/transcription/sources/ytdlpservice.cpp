#include "transcription/sources/ytdlpservice.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStringDecoder>

#include <qcoro/qcorosignal.h>

#include <array>

namespace quillora {
namespace {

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

QString firstNonEmptyLine(const QByteArray &output)
{
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8(output);
    if (utf8.hasError())
        return {};
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : trimSpacesAndTabs(lines.front());
}

} // namespace

YtDlpService::YtDlpService(CandidateList candidates, QObject *parent)
    : QObject(parent), m_candidates(std::move(candidates))
{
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
        std::optional<QString> line = co_await attemptResolve(*binary, address, format, browser);
        if (!self)
            co_return std::nullopt;
        if (line)
            co_return line;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> YtDlpService::attemptResolve(QString binary, QString address, QString format,
                                                                 std::optional<QString> browser)
{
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
    // pipe; what it says on standard error is dropped.
    QByteArray output;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                     [&] { output += process.readAllStandardOutput(); });
    QObject::connect(&process, &QProcess::readyReadStandardError, &process,
                     [&] { process.readAllStandardError(); });

    // A start can fail at once or later from the event loop; either way the state goes
    // from Starting to NotRunning without passing Running.
    process.start(QIODevice::ReadOnly);
    while (process.state() == QProcess::Starting)
        co_await qCoro(&process, &QProcess::stateChanged);
    if (process.state() == QProcess::NotRunning)
        co_return std::nullopt;
    co_await qCoro(&process, &QProcess::finished);
    output += process.readAllStandardOutput();
    process.readAllStandardError();

    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        co_return std::nullopt;
    const QString line = firstNonEmptyLine(output);
    if (line.isEmpty())
        co_return std::nullopt;
    co_return line;
}

} // namespace quillora
