#pragma once

#include "childprocess.h"
#include "fakeliveplayer.h"
#include "live/livetab.h"
#include "store/appdatabase.h"
#include "support/temphome.h"
#include "support/waitceiling.h"
#include "transcription/sources/awaittask.h"

#include <QCoroFuture>
#include <QFile>
#include <QFuture>
#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillora::test {

// A watch page of the video service and a stream's own address, as a user pastes them.
inline const QString kWatchPage = QStringLiteral("https://video.example/watch?v=abcdefghijk");
inline const QString kDirect = QStringLiteral("https://cdn.example/live/index.m3u8");

// A promise a fake keeps until the test lets its caller go on.
class Gate {
public:
    Gate() { m_promise.start(); }
    QFuture<void> future() { return m_promise.future(); }
    void open() { m_promise.finish(); }

private:
    QPromise<void> m_promise;
};

// yt-dlp as the test would have it answer: by format, at once or when released.
class FakeStreamResolver final : public StreamResolver {
public:
    struct Call {
        QString address;
        QString format;
        friend bool operator==(const Call &, const Call &) = default;
    };

    QCoro::Task<std::optional<QString>> resolveStreamURL(QString address, QString format) override
    {
        calls.append({address, format});
        if (holding) {
            QFuture<void> released = m_gate.future();
            co_await released;
        }
        co_return answerFor(format);
    }
    bool isToolInstalled() override { return installed; }
    void release() { m_gate.open(); }

    std::function<std::optional<QString>(const QString &format)> answerFor = [](const QString &) {
        return std::optional<QString>();
    };
    bool installed = true;
    bool holding = false;
    QList<Call> calls;

private:
    Gate m_gate;
};

// A recogniser that answers each window with `answer`, at once or when the test
// releases it, and counts how many passes run at the same time.
class FakeLiveRecognizer final : public LiveRecognizer {
public:
    QCoro::Task<> ensureModelLoaded(QString modelName) override
    {
        requestedModels.append(modelName);
        co_return;
    }

    QCoro::Task<std::optional<QString>> transcribeWindow(std::vector<float> samples) override
    {
        firstSamples.append(samples.empty() ? 0.f : samples.front());
        ++running;
        mostAtOnce = std::max(mostAtOnce, running);
        if (holding) {
            auto gate = std::make_shared<Gate>();
            held.append(gate);
            QFuture<void> released = gate->future();
            co_await released;
        }
        --running;
        // NOTE: a copy: QCoro's co_return moves from an lvalue, which would empty `answer`.
        std::optional<QString> reply = answer;
        co_return reply;
    }

    // Lets the oldest held pass finish.
    void releaseOne()
    {
        if (!held.isEmpty())
            held.takeFirst()->open();
    }

    std::optional<QString> answer = QStringLiteral("words of the stream");
    bool holding = false;
    QList<std::shared_ptr<Gate>> held;
    QStringList requestedModels;
    QList<float> firstSamples; // the first sample of each window, in the order of the passes
    int running = 0;
    int mostAtOnce = 0;
};

// A live tab over fakes and a real database file in a fresh home. The world: yt-dlp
// installed and answering nothing, a recogniser that answers every window with text,
// no ffmpeg, and a clock that moves only when the test moves it.
class LiveTabTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        auto opened = AppDatabase::open(home.path() + QStringLiteral("/quillora.sqlite"));
        ASSERT_TRUE(opened.ok()) << qPrintable(opened.error().message);
        db = std::move(*opened);
    }

    // A stored session, as the live monitor stores it before it makes the tab.
    LiveSession storedSession(const QString &address, QStringList keywords = {})
    {
        LiveSession session;
        session.id = QStringLiteral("SESSION-%1").arg(++m_sessions);
        session.title = QStringLiteral("Stream %1").arg(m_sessions);
        session.sourceURL = address;
        session.startedAt = std::int64_t(clockSeconds);
        session.createdAt = std::int64_t(clockSeconds);
        session.alertKeywords = std::move(keywords);
        EXPECT_TRUE(db->saveLiveSession(session).ok());
        return session;
    }

    // The fakes, for a tab made here or by the live monitor.
    LiveTabCollaborators tabCollaborators()
    {
        return {
            resolver,
            recognizer,
            queue,
            [this]() -> std::unique_ptr<LivePlayer> {
                if (makeRealPlayer)
                    return makeRealPlayer();
                auto made = std::make_unique<FakeLivePlayer>();
                player = made.get();
                return made;
            },
            [this](AudioStreamExtractor::ChunkCallback onChunk) {
                return std::make_unique<AudioStreamExtractor>(std::move(onChunk), ffmpegCandidates);
            },
            db.get(),
            [this] { return clockSeconds; },
        };
    }

    std::unique_ptr<LiveTab> makeTab(LiveSession session)
    {
        return std::make_unique<LiveTab>(std::move(session), tabCollaborators());
    }

    // Runs start() to its end (it does not end while the resolver holds).
    static bool started(LiveTab &tab, int timeoutMs = test::waitCeiling())
    {
        return awaitTaskWithin(
                   [](LiveTab &t) -> QCoro::Task<bool> {
                       QCoro::Task<> starting = t.start();
                       co_await starting;
                       co_return true;
                   }(tab),
                   timeoutMs)
            .has_value();
    }

    // A window that arrives `streamSeconds` after playback started and is
    // transcribed as `text`.
    void givenWindowAt(LiveTab &tab, double streamSeconds, const QString &text, float marker = 0.f)
    {
        recognizer->answer = text;
        clockSeconds = tab.sessionStartedAt() + streamSeconds;
        std::vector<float> window(80000, 0.f);
        window.front() = marker;
        tab.handleAudioChunk(std::move(window));
        ASSERT_TRUE(QTest::qWaitFor([&] { return tab.pendingChunks() == 0; }, test::waitCeiling()));
    }

    // A stand-in for ffmpeg that logs its arguments, one per line, and then sleeps.
    // NOTE: the log is written aside and renamed into place: the shell creates a file
    // it redirects to before printf fills it, and a test that saw it then read nothing.
    void givenFakeFfmpeg()
    {
        const QString path = home.path() + QStringLiteral("/bin/ffmpeg");
        const QByteArray log = ffmpegLog().toUtf8();
        writeFile(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + log + ".part' && mv '" + log + ".part' '" + log +
                            "'\nexec sleep 30\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ffmpegCandidates = {path};
    }
    QString ffmpegLog() const { return home.path() + QStringLiteral("/ffmpeg-arguments.log"); }
    // The address the stand-in ffmpeg was given (argument 9), once its log is in place.
    QString ffmpegAddress() const
    {
        if (!QTest::qWaitFor([&] { return QFile::exists(ffmpegLog()); }, test::waitCeiling()))
            return {};
        const QStringList arguments = QString::fromUtf8(readFile(ffmpegLog())).split(u'\n');
        return arguments.size() > 8 ? arguments.at(8) : QString();
    }

    std::unique_ptr<AppDatabase> db;
    std::shared_ptr<FakeStreamResolver> resolver = std::make_shared<FakeStreamResolver>();
    std::shared_ptr<FakeLiveRecognizer> recognizer = std::make_shared<FakeLiveRecognizer>();
    std::shared_ptr<RecognitionQueue> queue = std::make_shared<RecognitionQueue>();
    QStringList ffmpegCandidates{QStringLiteral("/nonexistent/ffmpeg")};
    // The player of the tab made last, when it is a fake one.
    FakeLivePlayer *player = nullptr;
    // Set, tabs get this player instead of a fake one.
    std::function<std::unique_ptr<LivePlayer>()> makeRealPlayer;
    double clockSeconds = 1'700'000'000.25;

private:
    int m_sessions = 0;
};

} // namespace quillora::test
