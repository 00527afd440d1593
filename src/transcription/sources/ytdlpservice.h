#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class QProcess;

namespace quillora {

// Turns a web page that shows a video or a live stream into a direct media address by
// running the yt-dlp tool, retrying with five browsers' cookies when a plain run gives
// nothing. Lives on the GUI thread; the child processes never block it. A run that
// outlasts the time-out is stopped, and every running child ends when the application
// quits.
class YtDlpService : public QObject {
    Q_OBJECT
public:
    // The places the tool may be installed, in the order they are tried.
    using CandidateList = std::function<QStringList()>;

    // Long enough for a slow site and a cookie store read from every browser.
    static constexpr std::chrono::milliseconds kDefaultRunTimeout = std::chrono::minutes(3);

    explicit YtDlpService(CandidateList candidates = &YtDlpService::defaultCandidates,
                          std::chrono::milliseconds runTimeout = kDefaultRunTimeout, QObject *parent = nullptr);
    ~YtDlpService() override;

    static YtDlpService &shared();

    // "/usr/local/bin/yt-dlp", "/opt/homebrew/bin/yt-dlp", "<home>/.pyenv/versions/<v>/bin/yt-dlp"
    // for each version folder in the file system's listing order, then Debian's
    // "/usr/bin/yt-dlp".
    static QStringList defaultCandidates();

    // The tool's path; the first one found is kept for the rest of the run (not
    // checked again), while a failed search is repeated on the next call.
    std::optional<QString> locateYtDlp();
    std::optional<QString> cachedBinaryPath() const { return m_cachedBinaryPath; }

    // The first non-empty line yt-dlp prints for `address` with the format selector
    // `format`, trimmed of spaces and tabs; nothing when the tool is missing or every
    // run (plain, then with each browser's cookies) fails.
    // A run that times out ends the resolution: a tool that hangs once hangs with
    // every browser's cookies too.
    QCoro::Task<std::optional<QString>> resolveStreamURL(QString address, QString format);

    // Ends every running child and lets no new one start; called when the
    // application quits.
    void stopRunningTools();

private:
    enum class RunEnd { Answered, Failed, TimedOut };
    struct RunResult {
        RunEnd end = RunEnd::Failed;
        std::optional<QString> line;
    };

    QCoro::Task<RunResult> attemptResolve(QString binary, QString address, QString format,
                                          std::optional<QString> browser);

    CandidateList m_candidates;
    std::chrono::milliseconds m_runTimeout;
    std::optional<QString> m_cachedBinaryPath;
    QSet<QProcess *> m_running;
    bool m_stopped = false;
};

} // namespace quillora
