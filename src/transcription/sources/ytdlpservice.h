#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace quillora {

// Turns a web page that shows a video or a live stream into a direct media address by
// running the yt-dlp tool, retrying with five browsers' cookies when a plain run gives
// nothing. Lives on the GUI thread; the child processes never block it.
class YtDlpService : public QObject {
    Q_OBJECT
public:
    // The places the tool may be installed, in the order they are tried.
    using CandidateList = std::function<QStringList()>;

    explicit YtDlpService(CandidateList candidates = &YtDlpService::defaultCandidates, QObject *parent = nullptr);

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
    QCoro::Task<std::optional<QString>> resolveStreamURL(QString address, QString format);

private:
    QCoro::Task<std::optional<QString>> attemptResolve(QString binary, QString address, QString format,
                                                       std::optional<QString> browser);

    CandidateList m_candidates;
    std::optional<QString> m_cachedBinaryPath;
};

} // namespace quillora
