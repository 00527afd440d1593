/*
 * Runs a private PulseAudio server for a test, plays sine tones into its sinks and listens to what
 * comes out. TestSoundServer starts the server process and waits for its word that it is ready;
 * TonePlayer and MonitorListener then connect to its address through the blocking simple API. The
 * listener's thread turns the recording into one level per tenth of a second, and the test's
 * thread reads those levels under a mutex while it keeps its event loop going. A server must
 * therefore be up before a player or listener is made for it.
 */
#include "support/testsoundserver.h"
#include "support/waitceiling.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace quillora::test {
namespace {

// A copy of this process's environment with PULSE_SERVER replaced, so a child process reaches the
// given server whatever the variable holds here.
QProcessEnvironment pactlEnvironment(const QString &address)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), address);
    return environment;
}

} // namespace

SoundServerAddress::SoundServerAddress(const QString &address) : m_server("PULSE_SERVER", QFile::encodeName(address)) {}

// The server process starts before m_clients changes PULSE_SERVER, so it does not inherit an
// address that points at itself.
TestSoundServer::TestSoundServer(Devices devices)
{
    QStringList arguments{m_dir.path()};
    if (devices == Devices::None)
        arguments << QStringLiteral("none");
    // Errors go straight to the test's own error output, which leaves standard output for the
    // ready message alone.
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start(QStringLiteral(QUILLORA_TEST_SOUND_SERVER), arguments);
    m_clients.emplace(address());

    QElapsedTimer waited;
    waited.start();
    QByteArray said;
    // Output is gathered over the rounds because the word can arrive split between two reads. Each
    // round waits at most 100 ms, so a server that exits early ends the loop long before the
    // ceiling.
    while (waited.elapsed() < waitCeiling() && m_server.state() != QProcess::NotRunning) {
        m_server.waitForReadyRead(100);
        said += m_server.readAllStandardOutput();
        if (said.contains("ready")) {
            m_running = true;
            return;
        }
    }
    ADD_FAILURE() << "the test sound server did not start (scripts/deps installs pulseaudio); its log is in "
                  << m_dir.path().toStdString();
    // Keeps the folder after the test, or the log named in the message would be deleted with it.
    m_dir.setAutoRemove(false);
}

TestSoundServer::~TestSoundServer()
{
    // The clients' address goes back first, so nothing in this process is pointed at the server
    // while it shuts down.
    m_clients.reset();
    stop();
}

void TestSoundServer::stop()
{
    // Makes a second call harmless: the destructor calls this too, after a test may already have
    // stopped the server.
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    if (!m_server.waitForFinished(10000)) {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
}

QString TestSoundServer::pactl(const QStringList &arguments) const
{
    QProcess process;
    process.setProcessEnvironment(pactlEnvironment(address()));
    process.start(QStringLiteral("pactl"), arguments);
    // False both when pactl cannot be started and when it runs past the ceiling; the exit code
    // means something only after a finished run.
    const bool finished = process.waitForFinished(waitCeiling());
    EXPECT_TRUE(finished && process.exitCode() == 0)
        << "pactl " << arguments.join(u' ').toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

void TestSoundServer::playTone(const char *sink, double frequencyHz, double seconds, float amplitude) const
{
    TonePlayer(*this, sink).play(frequencyHz, seconds, amplitude);
}

namespace {
constexpr int toneRateHz = 48000;
constexpr pa_sample_spec toneSpec{PA_SAMPLE_FLOAT32LE, toneRateHz, 1};
// Half a second queued: a busy machine never starves the tone, and it starts playing as
// soon as that much is written, which is at once.
constexpr long queuedFrames = toneRateHz / 2;
} // namespace

TonePlayer::TonePlayer(const TestSoundServer &server, const char *sink)
{
    pa_buffer_attr attributes{};
    // The value -1 leaves a field to the server's default; only the queue's target length is set
    // here.
    attributes.maxlength = attributes.minreq = attributes.prebuf = attributes.fragsize = std::uint32_t(-1);
    // In bytes: 24000 frames of one 4-byte float are 96000.
    attributes.tlength = std::uint32_t(queuedFrames * sizeof(float));
    int error = 0;
    const QByteArray address = QFile::encodeName(server.address());
    m_stream = pa_simple_new(address.constData(), "Quillora tests", PA_STREAM_PLAYBACK, sink, "Test tone", &toneSpec,
                             nullptr, &attributes, &error);
    EXPECT_NE(m_stream, nullptr) << "the tone cannot play: " << pa_strerror(error);
}

TonePlayer::~TonePlayer()
{
    if (m_stream)
        pa_simple_free(m_stream);
}

std::chrono::steady_clock::time_point TonePlayer::play(double frequencyHz, double seconds, float amplitude)
{
    std::chrono::steady_clock::time_point started;
    // Without a stream the result is the clock's epoch; the constructor has already failed the
    // test.
    if (!m_stream)
        return started;
    const long total = std::lround(seconds * toneRateHz);
    // Blocks of 480 frames, 10 ms each. A tone of 0.025 s is 1200 frames, written as 480, 480 and
    // 240.
    std::vector<float> block(toneRateHz / 100);
    int error = 0;
    bool timedByTheStream = false;
    for (long first = 0; first < total && error == 0; first += long(block.size())) {
        const long count = std::min<long>(long(block.size()), total - first);
        // The phase comes from the sample's place in the whole tone, not in its block, so the sine
        // runs on without a click where blocks meet.
        for (long i = 0; i < count; ++i)
            block[size_t(i)] =
                amplitude * float(std::sin(2 * std::numbers::pi * frequencyHz * double(first + i) / toneRateHz));
        // A first estimate, which stands for tones shorter than the half-second queue, as they
        // never reach the latency measurement below.
        if (first == 0)
            started = std::chrono::steady_clock::now();
        if (pa_simple_write(m_stream, block.data(), size_t(count) * sizeof(float), &error) < 0)
            break;
        // Once the queue is full the tone plays. From then on the stream's own latency
        // (how long until the last written sample is heard) tells when its first sample
        // was, however late a busy machine ran this thread between its writes.
        const long written = first + count;
        if (!timedByTheStream && written >= queuedFrames) {
            const pa_usec_t latency = pa_simple_get_latency(m_stream, &error);
            const auto now = std::chrono::steady_clock::now();
            if (error == 0) {
                // The last written sample is heard `latency` from now, and the first one a whole
                // written length before that. With 24000 frames written (500 ms) and a latency of
                // 510 ms, the tone starts 10 ms from now.
                started = now + std::chrono::microseconds(latency)
                          - std::chrono::microseconds(std::int64_t(written) * 1'000'000 / toneRateHz);
                timedByTheStream = true;
            }
        }
    }
    // Draining blocks until the queued rest has played, so the caller returns after the tone's
    // end. It is skipped when a write or the latency query failed, and that error is the one
    // reported.
    const bool drained = error == 0 && pa_simple_drain(m_stream, &error) == 0;
    EXPECT_TRUE(drained) << "the tone stopped: " << pa_strerror(error);
    return started;
}

namespace {
constexpr int monitorRateHz = 16000;
constexpr pa_sample_spec monitorSpec{PA_SAMPLE_FLOAT32LE, monitorRateHz, 1};
constexpr size_t tenthOfASecond = monitorRateHz / 10;
} // namespace

MonitorListener::MonitorListener(const TestSoundServer &server, const char *sink)
{
    // PulseAudio names the source that carries a sink's output after the sink, with ".monitor"
    // added.
    const QByteArray device = QByteArray(sink ? sink : TestSoundServer::speakers) + ".monitor";
    // Fragments of a tenth of a second, so each read is one fresh measurement.
    pa_buffer_attr attributes{};
    attributes.maxlength = attributes.tlength = attributes.prebuf = attributes.minreq = std::uint32_t(-1);
    attributes.fragsize = std::uint32_t(tenthOfASecond * sizeof(float));
    int error = 0;
    const QByteArray address = QFile::encodeName(server.address());
    m_stream = pa_simple_new(address.constData(), "Quillora tests", PA_STREAM_RECORD, device.constData(),
                             "Listens to the output", &monitorSpec, nullptr, &attributes, &error);
    EXPECT_NE(m_stream, nullptr) << "the monitor cannot be recorded: " << pa_strerror(error);
    // The thread starts last, once the stream it reads is set; without a stream there is no
    // thread.
    if (m_stream)
        m_reader = std::thread([this] { listen(); });
}

MonitorListener::~MonitorListener()
{
    // The order matters: the reader uses m_stream until it is joined, so the stream is freed only
    // afterwards.
    m_stop = true;
    if (m_reader.joinable())
        m_reader.join(); // the read under way ends within a tenth of a second
    if (m_stream)
        pa_simple_free(m_stream);
}

void MonitorListener::listen()
{
    std::vector<float> samples(tenthOfASecond);
    while (!m_stop) {
        int error = 0;
        // Blocks until 1600 samples are there. The mutex is not held meanwhile, so a test can look
        // at the levels at any time.
        if (pa_simple_read(m_stream, samples.data(), samples.size() * sizeof(float), &error) < 0) {
            std::lock_guard lock(m_mutex);
            // The failure is kept for hearsTenth to report on the test's thread, and the reader
            // ends here.
            m_failure = QString::fromUtf8(pa_strerror(error));
            return;
        }
        double sum = 0;
        for (float sample : samples)
            sum += double(sample) * sample;
        std::lock_guard lock(m_mutex);
        // The root mean square: a steady sine of amplitude 0.5 gives about 0.35, and silence gives
        // 0.
        m_levels.push_back(float(std::sqrt(sum / double(samples.size()))));
    }
}

bool MonitorListener::hearsSound(std::chrono::milliseconds timeout, float level)
{
    return hearsTenth(timeout, [level](float heard) { return heard > level; });
}

bool MonitorListener::hearsSilence(std::chrono::milliseconds timeout, float level)
{
    return hearsTenth(timeout, [level](float heard) { return heard < level; });
}

// Looks at each new level once, under the lock, and lets the event loop run between looks without
// it. A failed reader ends the wait at once, even if a matching level came in before the failure.
bool MonitorListener::hearsTenth(std::chrono::milliseconds timeout, const std::function<bool(float)> &matches)
{
    size_t from = 0;
    {
        std::lock_guard lock(m_mutex);
        // Levels stored before the call are passed over, so an earlier sound cannot answer for
        // this one.
        from = m_levels.size();
    }
    QElapsedTimer listened;
    listened.start();
    while (listened.elapsed() < timeout.count()) {
        // Serves events for about 20 ms per round, so players and timers on this thread go on
        // while it waits.
        QEventLoop served;
        QTimer::singleShot(20, &served, &QEventLoop::quit);
        served.exec();
        std::lock_guard lock(m_mutex);
        if (!m_failure.isEmpty()) {
            ADD_FAILURE() << "the monitor stopped: " << m_failure.toStdString();
            return false;
        }
        for (size_t index = from; index < m_levels.size(); ++index) {
            if (matches(m_levels[index]))
                return true;
        }
        // The next round starts after the levels already checked.
        from = m_levels.size();
        if (!m_stream)
            return false;
    }
    return false;
}

float MonitorListener::loudestLevel() const
{
    std::lock_guard lock(m_mutex);
    // Covers everything since the listener was made, not just the last wait; 0 when nothing was
    // recorded yet.
    return m_levels.empty() ? 0.0f : *std::max_element(m_levels.begin(), m_levels.end());
}

// The folder is fresh and nothing creates the socket in it, so connecting fails. m_dir is declared
// before m_clients because its path is needed here.
NoSoundServer::NoSoundServer() : m_clients(QStringLiteral("unix:") + m_dir.path() + QStringLiteral("/no-server")) {}

} // namespace quillora::test
