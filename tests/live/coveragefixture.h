/*
 * Stores a coverage and the records that hang from it through the database's own save calls, so a
 * test can start from saved rows without running a monitor. The ids carry the links: a coverage's
 * id goes into its sessions and briefs, and a session's id goes into its segments, quotes, alerts
 * and captures. A parent must therefore be stored before its children, and helpers return the
 * stored record so that it can be passed on.
 */
#pragma once

#include "store/appdatabase.h"
#include "store/record.h"
#include "store/storefixture.h"
#include "pinneddates.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillora::test {

// A real database file in a fresh home with US English dates in New York, and
// helpers that store a coverage's records the way the live monitor writes them.
class CoverageStoreTest : public StoreTest {
protected:
    // 2025-01-06 00:00:00 UTC: 7:00:00 PM on January 5 in New York.
    static constexpr std::int64_t T0 = 1736121600;

    // Leaving out endedAt stores a coverage that is still running. Pass createdAt when two
    // coverages share a start and need different creation times, such as T0 and T0 + 1.
    CoverageSession addCoverage(const QString &name, std::int64_t startedAt = T0,
                                std::optional<std::int64_t> endedAt = std::nullopt,
                                std::optional<std::int64_t> createdAt = std::nullopt)
    {
        // One counter serves every kind of record, so the first coverage is COVERAGE-1 and a
        // session added next is SESSION-2. Tests should compare with the returned id, not a number
        // they expect.
        CoverageSession coverage{QStringLiteral("COVERAGE-%1").arg(++m_serial), name, startedAt, endedAt,
                                 createdAt.value_or(startedAt)};
        expectStored(db->saveCoverageSession(coverage));
        return coverage;
    }

    LiveSession addSession(const CoverageSession &coverage, const QString &title, std::int64_t startedAt,
                           std::optional<std::int64_t> endedAt = std::nullopt,
                           const QString &sourceURL = QStringLiteral("https://cdn.example/live.m3u8"))
    {
        LiveSession session;
        session.id = QStringLiteral("SESSION-%1").arg(++m_serial);
        session.title = title;
        session.sourceURL = sourceURL;
        // The state follows endedAt, so a stored session can't be active and have an end time.
        session.state = endedAt ? LiveSessionState::Ended : LiveSessionState::Active;
        session.startedAt = startedAt;
        session.endedAt = endedAt;
        session.createdAt = startedAt;
        session.coverageId = coverage.id;
        expectStored(db->saveLiveSession(session));
        return session;
    }

    void addSegment(const LiveSession &session, double startSeconds, const QString &text)
    {
        // A segment lasts five seconds, so one that starts at 1 ends at 6. Its creation time is
        // the session's start, however late the segment begins.
        const TranscriptSegment segment{QStringLiteral("SEGMENT-%1").arg(++m_serial), session.id, startSeconds,
                                        startSeconds + 5, text, session.startedAt};
        expectStored(db->insertTranscriptSegments({segment}));
    }

    LiveQuote addQuote(const LiveSession &session, const QString &text, std::int64_t createdAt,
                       double startSeconds = 0, double endSeconds = 0)
    {
        const LiveQuote quote{QStringLiteral("QUOTE-%1").arg(++m_serial), session.id, text, startSeconds, endSeconds,
                              session.title, session.sourceURL, createdAt};
        expectStored(db->insertLiveQuote(quote));
        return quote;
    }

    LiveAlert addAlert(const LiveSession &session, const QString &keyword, const QString &matchedText,
                       double timestampSeconds, std::optional<std::int64_t> createdAt = std::nullopt)
    {
        // Without createdAt the offset is added to the session's start, cut to whole seconds: 3.9
        // gives a creation time three seconds after the start.
        const LiveAlert alert{QStringLiteral("ALERT-%1").arg(++m_serial), session.id, keyword, matchedText,
                              timestampSeconds, createdAt.value_or(session.startedAt + std::int64_t(timestampSeconds))};
        expectStored(db->insertLiveAlert(alert));
        return alert;
    }

    LiveCapture addCapture(const LiveSession &session, const QString &imagePath, double timestampSeconds,
                           std::optional<std::int64_t> createdAt = std::nullopt)
    {
        const LiveCapture capture{QStringLiteral("CAPTURE-%1").arg(++m_serial), session.id, imagePath,
                                  timestampSeconds, session.title, session.sourceURL,
                                  createdAt.value_or(session.startedAt + std::int64_t(timestampSeconds))};
        expectStored(db->insertLiveCapture(capture));
        return capture;
    }

    CoverageBrief addBrief(const CoverageSession &coverage, const QString &body, std::int64_t createdAt,
                           const QString &provider = QStringLiteral("Anthropic"))
    {
        const CoverageBrief brief{QStringLiteral("BRIEF-%1").arg(++m_serial), coverage.id, body, provider, createdAt};
        expectStored(db->saveCoverageBrief(brief));
        return brief;
    }

    // A failed read fails the test and gives an empty list, so the caller can carry on without
    // checking the result itself.
    std::vector<CoverageBrief> storedBriefs(const QString &coverageId)
    {
        auto briefs = db->fetchCoverageBriefs(coverageId);
        EXPECT_TRUE(briefs.ok());
        return briefs.ok() ? *briefs : std::vector<CoverageBrief>{};
    }

    PinnedDates dates;

private:
    // A save that fails is reported with the store's message but doesn't stop the test, and the
    // helper still returns the record it tried to save.
    static void expectStored(const Result<void, StoreError> &stored)
    {
        EXPECT_TRUE(stored.ok()) << qPrintable(stored.ok() ? QString() : stored.error().message);
    }

    int m_serial = 0;
};

} // namespace quillora::test
