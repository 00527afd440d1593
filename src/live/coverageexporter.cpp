/*
 * Writes a coverage's records into a bundle folder on disk. exportBundle() moves its arguments to
 * a worker and awaits writeBundle(), which makes and checks the folder, reads the lists from the
 * store, and then writes the files one after another. Errors fall into two groups: a list that
 * cannot be read or an image that cannot be copied is logged and passed over, while a folder or
 * text file that cannot be written ends the export. The summary comes last, once everything else
 * has gone through.
 */
#include "live/coverageexporter.h"

#include "export/confinedfolder.h"
#include "live/livecapturefiles.h"
#include "live/livelogging.h"
#include "store/appdatabase.h"
#include "store/recordstamps.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrentRun>

#include <filesystem>
#include <system_error>

namespace quillora::CoverageExporter {
namespace {

// A list whose read failed counts as empty, and the export goes on.
template <typename T>
std::vector<T> listOrEmpty(Result<std::vector<T>, StoreError> read, const char *what)
{
    // The caller cannot tell a failed read from an empty one. In the bundle both mean that the
    // matching file is not written and that its count in the summary is 0; only the log keeps the
    // difference.
    if (!read) {
        qCWarning(lcLive) << "an export could not read the coverage's" << what << ":" << read.error().message;
        return {};
    }
    return std::move(read).value();
}

// Creates the folder and any missing parents; one already there is reused.
Result<void, ExportError> makeFolder(const QString &path)
{
    std::error_code error;
    // The overload with an error code reports failures through it, so they come back as an
    // ExportError instead of an exception from the worker. An existing folder sets no error.
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    if (error)
        return Failure{ExportError::couldNotSave(path, QString::fromStdString(error.message()))};
    return {};
}

// The bundle folder, made inside the destination. Its canonical path must be a
// direct child of the destination's and it must not be a link, so no name, and no
// link already there, can make the export write anywhere else. A folder already
// there may come from someone else: what is written in it never follows a link.
Result<ConfinedFolder, ExportError> makeBundleFolder(const CoverageSession &coverage, const QString &destination)
{
    const QString path = QDir(destination).filePath(bundleFolderName(coverage));
    if (auto made = makeFolder(path); !made)
        return Failure{made.error()};
    // Canonical paths exist only for what is on disk, so the folder has to be made before it can
    // be checked; an empty result means that it could not be resolved. For a destination /out and
    // the name "Vote", the path /out/Vote has the parent /out and passes. If /out/Vote were a link
    // to /srv/data, the parent would be /srv and the export would stop.
    const QString inside = QFileInfo(path).canonicalFilePath();
    const QString chosen = QFileInfo(destination).canonicalFilePath();
    if (inside.isEmpty() || chosen.isEmpty() || QFileInfo(inside).path() != chosen)
        return Failure{ExportError::couldNotSave(path, QStringLiteral("It would lie outside the chosen folder."))};
    return ConfinedFolder::open(path);
}

void copyCaptures(const std::vector<LiveCapture> &captures, const ConfinedFolder &folder, const QString &capturesDirectory)
{
    // Names are worked out for the whole list before any image is looked at. Index i therefore
    // fits both lists, and a missing image does not shift the numbers of later duplicates. The
    // same list gives the same names on a later export, which is how a copy made earlier is
    // recognised.
    const std::vector<QString> names = captureFileNames(captures);
    for (size_t i = 0; i < captures.size(); ++i) {
        // A capture without a usable image is skipped, but it still counts in the summary, which
        // takes the size of the list.
        const std::optional<QString> image = confinedCaptureImage(captures[i].imagePath, capturesDirectory);
        if (!image) {
            qCInfo(lcLive) << "a capture's image is missing or outside the live captures folder; not copied";
            continue;
        }
        // Never replaces: a copy already there from an earlier export stays.
        if (const Result<bool, ExportError> copied = folder.addCopy(names[i], *image); !copied)
            qCInfo(lcLive).noquote() << "a capture's image could not be copied into the bundle:" << copied.error().description();
    }
}

// Passes the result through unchanged, so each early return of writeBundle() can log its error and
// hand it back in one expression.
Result<QString, ExportError> logged(Result<QString, ExportError> result)
{
    if (!result)
        qCWarning(lcLive) << "a coverage export stopped:" << result.error().description();
    return result;
}

} // namespace

BundleSources BundleSources::defaults()
{
    return {&AppDatabase::shared(), liveCapturesDirectory(), [] { return nowSeconds(); }};
}

QCoro::Task<Result<QString, ExportError>> exportBundle(CoverageSession coverage, QString destination)
{
    // The parameters are values because the coroutine can outlast the caller's own variables.
    QCoro::Task<Result<QString, ExportError>> exporting =
        exportBundle(std::move(coverage), std::move(destination), BundleSources::defaults());
    co_return co_await std::move(exporting);
}

QCoro::Task<Result<QString, ExportError>> exportBundle(CoverageSession coverage, QString destination,
                                                       BundleSources sources)
{
    // The locale is read here: a worker must not read the application's default.
    QFuture<Result<QString, ExportError>> writing =
        QtConcurrent::run([coverage = std::move(coverage), destination = std::move(destination),
                           sources = std::move(sources), locale = QLocale()] {
            return writeBundle(coverage, destination, sources, locale);
        });
    Result<QString, ExportError> written = co_await writing;
    co_return written;
}

Result<QString, ExportError> writeBundle(const CoverageSession &coverage, const QString &destination,
                                         const BundleSources &sources, const QLocale &locale)
{
    // The folder comes first: if it cannot be made or fails its check, nothing is read from the
    // store.
    Result<ConfinedFolder, ExportError> made = makeBundleFolder(coverage, destination);
    if (!made)
        return logged(Failure{made.error()});
    const ConfinedFolder &bundle = *made;

    DatabaseQueue &queue = sources.store->dbQueue();
    const QString &id = coverage.id;
    const std::vector<LiveSession> sessions = listOrEmpty(
        queue.read([&](Connection &db) { return AppDatabase::fetchCoverageLiveSessions(db, id); }), "streams");
    const std::vector<LiveQuote> quotes =
        listOrEmpty(queue.read([&](Connection &db) { return AppDatabase::fetchCoverageQuotes(db, id); }), "quotes");
    const std::vector<LiveCapture> captures = listOrEmpty(
        queue.read([&](Connection &db) { return AppDatabase::fetchCoverageCaptures(db, id); }), "captures");
    const std::vector<LiveAlert> alerts =
        listOrEmpty(queue.read([&](Connection &db) { return AppDatabase::fetchCoverageAlerts(db, id); }), "alerts");
    const std::vector<CoverageBrief> briefs =
        listOrEmpty(queue.read([&](Connection &db) { return AppDatabase::fetchCoverageBriefs(db, id); }), "briefs");

    if (!briefs.empty()) {
        // Only the first brief of the list is written, so the newest one has to come first in what
        // the store returns.
        if (auto written = bundle.replaceFile(QStringLiteral("brief.md"), briefs.front().bodyMarkdown.toUtf8()); !written)
            return logged(Failure{written.error()});
    }
    if (!quotes.empty()) {
        if (auto written = bundle.replaceFile(QStringLiteral("quotes.md"), quotesMarkdown(coverage, quotes, locale).toUtf8());
            !written)
            return logged(Failure{written.error()});
    }
    if (!alerts.empty()) {
        // The sessions go along because the alerts' headings take their titles from them.
        if (auto written =
                bundle.replaceFile(QStringLiteral("alerts.md"), alertsMarkdown(coverage, alerts, sessions, locale).toUtf8());
            !written)
            return logged(Failure{written.error()});
    }
    if (!sessions.empty()) {
        const Result<ConfinedFolder, ExportError> folder = bundle.folder(QStringLiteral("transcripts"));
        if (!folder)
            return logged(Failure{folder.error()});
        // Names are given to every session, including those skipped below for having no segments.
        // A stream's file name therefore does not depend on which other streams have a transcript.
        const std::vector<QString> names = transcriptFileNames(sessions);
        for (size_t i = 0; i < sessions.size(); ++i) {
            const LiveSession &session = sessions[i];
            const std::vector<TranscriptSegment> segments = listOrEmpty(
                queue.read([&](Connection &db) { return AppDatabase::fetchTranscriptSegments(db, session.id); }),
                "transcript");
            // A transcript that could not be read arrives here as an empty list too, so it costs
            // only its own file and not the export.
            if (segments.empty())
                continue;
            if (auto written = folder->replaceFile(names[i], transcriptMarkdown(session, segments, locale).toUtf8());
                !written)
                return logged(Failure{written.error()});
        }
    }
    if (!captures.empty()) {
        const Result<ConfinedFolder, ExportError> folder = bundle.folder(QStringLiteral("captures"));
        if (!folder)
            return logged(Failure{folder.error()});
        // Returns nothing, since a failed copy does not stop the export. The folder itself is made
        // even when none of the images can be copied.
        copyCaptures(captures, *folder, sources.capturesDirectory);
    }

    // Values are matched to Metadata's fields by position, so a field added or moved there must be
    // followed here; four neighbouring counts share a type and could be swapped unnoticed.
    const Metadata metadata{coverage,
                            std::int64_t(sessions.size()),
                            std::int64_t(quotes.size()),
                            std::int64_t(captures.size()),
                            std::int64_t(alerts.size()),
                            !briefs.empty(),
                            sources.clock()};
    // Written last, so an export that stops early does not write a summary for it.
    if (auto written = bundle.replaceFile(QStringLiteral("metadata.json"), QByteArray::fromStdString(metadataJson(metadata)));
        !written)
        return logged(Failure{written.error()});
    return bundle.path();
}

} // namespace quillora::CoverageExporter
