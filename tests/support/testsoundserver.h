#pragma once

#include "support/environmentoverride.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct pa_simple;

namespace quillora::test {

// Points the sound server's clients in this process at `address` while it lives,
// then back at what they used before.
class SoundServerAddress {
public:
    explicit SoundServerAddress(const QString &address);

private:
    EnvironmentOverride m_server;
};

// A sound server of one test's own (tests/support/test-sound-server): a fresh
// PulseAudio with its home and runtime folder in a temporary folder, PULSE_SERVER
// pointed at its socket while it lives, so tests running side by side never hear each
// other. Its outputs play into nothing; no real device is ever opened.
class TestSoundServer {
public:
    enum class Devices {
        SpeakersAndMicrophone, // the modules of tests/support/testsoundserver.pa
        None,                  // no sink and no source: nothing to play to or record
    };

    // The devices of the usual server.
    static constexpr const char *speakers = "quillora_test_speakers"; // the default output
    static constexpr const char *microphoneFeed = "quillora_test_mic_feed"; // what the microphone hears
    static constexpr const char *microphone = "quillora_test_mic"; // the default input

    explicit TestSoundServer(Devices devices = Devices::SpeakersAndMicrophone);
    ~TestSoundServer();
    TestSoundServer(const TestSoundServer &) = delete;
    TestSoundServer &operator=(const TestSoundServer &) = delete;

    // Whether the server answered; the constructor fails the test when it did not.
    bool isRunning() const { return m_running; }
    QString address() const { return QStringLiteral("unix:") + m_dir.path() + QStringLiteral("/run/pulse/native"); }

    // Ends the server, as a crash or a restart of the desktop's sound server does:
    // every client's connection ends with it.
    void stop();

    // Runs `pactl` against this server and returns what it printed; fails the test
    // when it fails.
    QString pactl(const QStringList &arguments) const;

    // Plays a sine tone into `sink` (the default output when null), as a TonePlayer does.
    void playTone(const char *sink, double frequencyHz, double seconds, float amplitude = 0.5f) const;

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    std::optional<SoundServerAddress> m_clients;
    bool m_running = false;
};

// A playback stream into one sink of a test server (the default output when `sink`
// is null). Connecting takes a while on a busy machine, so a test that times its tone
// opens the player first; the tone then starts within milliseconds of `play`.
class TonePlayer {
public:
    TonePlayer(const TestSoundServer &server, const char *sink);
    ~TonePlayer();
    TonePlayer(const TonePlayer &) = delete;
    TonePlayer &operator=(const TonePlayer &) = delete;

    // Plays a sine tone of `amplitude` for `seconds` in real time, and returns once it
    // has been heard: the monotonic clock's time when its first sample played, as the
    // stream's own latency tells it (a busy machine can run a test's thread late, so a
    // test times the tone by this, not by when it asked).
    std::chrono::steady_clock::time_point play(double frequencyHz, double seconds, float amplitude = 0.5f);

private:
    pa_simple *m_stream = nullptr;
};

// A recording stream from the monitor of one sink of a test server (the default
// output when `sink` is null): what plays into it, as a listener hears it. It is
// read on a thread of its own from the start, so the GUI thread a player needs is
// never held up by it.
class MonitorListener {
public:
    MonitorListener(const TestSoundServer &server, const char *sink);
    ~MonitorListener();
    MonitorListener(const MonitorListener &) = delete;
    MonitorListener &operator=(const MonitorListener &) = delete;

    // Serves the event loop until a tenth of a second heard after the call is louder
    // than `level` (its RMS, with samples in [-1, 1]), and says whether one was
    // within `timeout`.
    bool hearsSound(std::chrono::milliseconds timeout, float level = 0.01f);
    // The same until a tenth is quieter than `level`: the output has fallen silent.
    bool hearsSilence(std::chrono::milliseconds timeout, float level = 0.001f);
    // The loudest tenth of a second heard so far, for a failure's message.
    float loudestLevel() const;

private:
    void listen();
    bool hearsTenth(std::chrono::milliseconds timeout, const std::function<bool(float)> &matches);

    pa_simple *m_stream = nullptr;
    mutable std::mutex m_mutex;
    std::vector<float> m_levels; // one per tenth of a second, in order
    QString m_failure;
    std::atomic<bool> m_stop = false;
    std::thread m_reader;
};

// Points the sound server's clients at a socket no server listens on, while it lives.
class NoSoundServer {
public:
    NoSoundServer();

private:
    QTemporaryDir m_dir;
    SoundServerAddress m_clients;
};

} // namespace quillora::test
