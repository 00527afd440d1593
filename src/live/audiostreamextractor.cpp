#include "live/audiostreamextractor.h"

#include "live/livelogging.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <utility>

namespace quillora {

AudioStreamExtractor::AudioStreamExtractor(ChunkCallback onChunk, QStringList candidates,
                                           std::chrono::milliseconds stopGrace, QObject *parent)
    : QObject(parent),
      m_onChunk(std::move(onChunk)),
      m_candidates(std::move(candidates)),
      m_stopGrace(stopGrace),
      m_chunker([this](std::vector<float> window) { deliver(std::move(window)); })
{
}

AudioStreamExtractor::~AudioStreamExtractor()
{
    releaseProcess();
}

QStringList AudioStreamExtractor::defaultCandidates()
{
    return {QStringLiteral("/usr/local/bin/ffmpeg"), QStringLiteral("/opt/homebrew/bin/ffmpeg"),
            QStringLiteral("/usr/bin/ffmpeg")};
}

std::optional<QString> AudioStreamExtractor::locateFFmpeg() const
{
    for (const QString &candidate : m_candidates) {
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return std::nullopt;
}

QStringList AudioStreamExtractor::ffmpegArguments(const QString &address)
{
    // ffmpeg takes whatever follows "-i" as the input's name, so an address that begins
    // with "-" cannot become an option. The reconnect options make it refuse anything
    // that is not a network stream, such as a local path.
    return {QStringLiteral("-nostdin"),
            QStringLiteral("-reconnect"),
            QStringLiteral("1"),
            QStringLiteral("-reconnect_streamed"),
            QStringLiteral("1"),
            QStringLiteral("-reconnect_delay_max"),
            QStringLiteral("5"),
            QStringLiteral("-i"),
            address,
            QStringLiteral("-vn"),
            QStringLiteral("-f"),
            QStringLiteral("s16le"),
            QStringLiteral("-ar"),
            QStringLiteral("16000"),
            QStringLiteral("-ac"),
            QStringLiteral("1"),
            QStringLiteral("-loglevel"),
            QStringLiteral("warning"),
            QStringLiteral("-")};
}

void AudioStreamExtractor::start(const QString &address)
{
    if (m_started)
        return;
    m_started = true;
    const std::optional<QString> path = locateFFmpeg();
    if (!path)
        return;

    auto *process = new QProcess(this);
    process->setProgram(*path);
    process->setArguments(ffmpegArguments(address));
    // NOTE: ffmpeg's messages can repeat the address, which may hold a token: they go
    // straight to the null device, never through this process.
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, &QProcess::readyReadStandardOutput, this, &AudioStreamExtractor::readOutput);
    connect(process, &QProcess::finished, this, &AudioStreamExtractor::processFinished);
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || process != m_process)
            return;
        qCWarning(lcLive).noquote() << "ffmpeg could not be started:" << process->program() << process->errorString();
        m_process = nullptr;
        process->deleteLater();
    });
    m_process = process;
    process->start(QIODevice::ReadWrite);
    // A failed start may already have dropped the process.
    if (m_process)
        m_process->closeWriteChannel();
}

void AudioStreamExtractor::stop()
{
    m_started = true;
    releaseProcess();
}

qint64 AudioStreamExtractor::processId() const
{
    return m_process ? m_process->processId() : 0;
}

void AudioStreamExtractor::readOutput()
{
    if (m_process)
        m_chunker.append(m_process->readAllStandardOutput());
}

void AudioStreamExtractor::deliver(std::vector<float> window)
{
    // One event-loop turn later, and only while the child that produced it is still ours.
    QPointer<QProcess> producer = m_process;
    QMetaObject::invokeMethod(
        this,
        [this, producer, window = std::move(window)]() mutable {
            if (producer && producer == m_process)
                m_onChunk(std::move(window));
        },
        Qt::QueuedConnection);
}

void AudioStreamExtractor::processFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    if (exitStatus == QProcess::NormalExit)
        qCInfo(lcLive) << "ffmpeg ended with exit code" << exitCode;
    else
        qCInfo(lcLive) << "ffmpeg ended by a signal";
    // What is left is short of a window; no more output follows.
    m_chunker.endOfOutput();
    Q_EMIT ended();
}

void AudioStreamExtractor::releaseProcess()
{
    QProcess *process = m_process;
    m_process = nullptr;
    m_chunker.endOfOutput();
    if (!process)
        return;
    disconnect(process, nullptr, this, nullptr);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // The process object lives on, on its own, until the child has ended: the GUI
    // thread never waits for it, and no zombie or orphan is left behind.
    process->setParent(nullptr);
    connect(process, &QProcess::readyReadStandardOutput, process, [process] { process->readAllStandardOutput(); });
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    auto *grace = new QTimer(process);
    grace->setSingleShot(true);
    connect(grace, &QTimer::timeout, process, [process, seconds = m_stopGrace.count() / 1000.0] {
        qCWarning(lcLive) << "ffmpeg ignored the stop request for" << seconds << "s and was killed";
        process->kill();
    });
    grace->start(m_stopGrace);
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, process, &QProcess::kill);
    if (process->state() == QProcess::Starting)
        connect(process, &QProcess::started, process, &QProcess::terminate);
    else
        process->terminate();
}

} // namespace quillora
