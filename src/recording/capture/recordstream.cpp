/*
 * Records one source of the sound server into a capture file. `openFile` must succeed before
 * `record`, which builds the stream in that file's format and waits until it runs. From then on
 * the mainloop thread takes each fragment through `onReadable`, `readFragment` and `writeBuffer`
 * to the writer and the meter, while `writeStatus` reads the progress under the write lock. `stop`
 * joins that thread before it closes the file.
 */
#include "recording/capture/recordstream.h"

#include "recording/recordinglogging.h"

#include <algorithm>

namespace quillora {

RecordStream::RecordStream(const char *threadName, std::chrono::milliseconds deadline,
                           CaptureFileWriterFactory writerFactory)
    : m_client(threadName, deadline), m_writerFactory(std::move(writerFactory))
{
}

RecordStream::~RecordStream() { stop(); }

Result<void, CaptureFileError> RecordStream::openFile(const QString &path, CaptureFormat format)
{
    // The file is made before the lock is taken. A failure leaves `m_path` empty, so `stop` then
    // yields no track.
    auto opened = m_writerFactory(path, format);
    if (!opened)
        return Failure{opened.error()};
    const std::lock_guard lock(m_writeLock);
    m_writer = std::move(opened).value();
    m_format = format;
    m_path = path;
    return {};
}

Result<void, StreamFailure> RecordStream::record(const QByteArray &sourceName, const pa_channel_map &channelMap,
                                                 std::uint32_t fragmentFrames, const Stages &stages)
{
    // The server converts whatever the source delivers into the file's format.
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, std::uint32_t(m_format.sampleRateHz),
                              std::uint8_t(m_format.channelCount)};
    // A map whose channel count differs from the file's is not passed on; with null the library
    // picks its default layout for that count.
    const pa_channel_map *map = pa_channel_map_compatible(&channelMap, &spec) ? &channelMap : nullptr;

    const PulseClient::Lock lock(m_client);
    pa_context *context = m_client.context();
    m_stream = pa_stream_new(context, "Recording", &spec, map);
    if (!m_stream)
        return Failure{StreamFailure{stages.create, pa_context_errno(context)}};
    // Set before connecting, so that no state change is missed: `onStreamState` is what wakes the
    // wait below.
    pa_stream_set_state_callback(m_stream, onStreamState, this);
    pa_stream_set_read_callback(m_stream, onReadable, this);

    // Only the fragment size matters to a record stream: how much arrives at a time.
    pa_buffer_attr attributes{};
    attributes.maxlength = std::uint32_t(-1);
    attributes.tlength = attributes.prebuf = attributes.minreq = std::uint32_t(-1);
    // Counted in bytes: 960 stereo frames of 4-byte floats make 960 * 8 = 7680.
    attributes.fragsize = fragmentFrames * std::uint32_t(pa_frame_size(&spec));
    // The timing flags keep a running latency estimate, so `readFragment` can ask for it without a
    // round trip to the server.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE
                                         | PA_STREAM_INTERPOLATE_TIMING);
    if (pa_stream_connect_record(m_stream, sourceName.constData(), &attributes, flags) < 0)
        return Failure{StreamFailure{stages.connect, pa_context_errno(context)}};

    pa_stream *stream = m_stream;
    // A failed or terminated stream ends the wait too, so a refused start need not run into the
    // deadline; the state check below tells it from a ready one.
    auto ready = m_client.waitLocked([stream] {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    if (!ready)
        return Failure{StreamFailure{stages.start, ready.error()}};
    if (pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return Failure{StreamFailure{stages.start, pa_context_errno(context)}};
    return {};
}

std::optional<AudioMixer::Track> RecordStream::stop()
{
    // Only the first call can return the track; later ones, the destructor's included, do nothing.
    if (m_stopped)
        return std::nullopt;
    m_stopped = true;
    if (m_stream) {
        // This scope ends before `stopThread`, which must not be called with the lock held. The
        // callbacks go first, otherwise the disconnect could reach `onStreamState` as a lost
        // stream.
        const PulseClient::Lock lock(m_client);
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
    }
    // Once the thread is joined nothing else touches the stream or the file.
    m_client.stopThread();
    if (m_stream) {
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    m_client.close();

    const std::lock_guard lock(m_writeLock);
    if (m_writer) {
        m_writer->finish();
        m_writer.reset();
    }
    if (m_path.isEmpty() || !m_firstBufferHostTime)
        return std::nullopt;
    return AudioMixer::Track{m_path, *m_firstBufferHostTime};
}

CaptureWriteStatus RecordStream::writeStatus() const
{
    const std::lock_guard lock(m_writeLock);
    return CaptureWriteStatus{m_framesWritten, m_writeError, m_firstBufferHostTime, m_streamLost};
}

void RecordStream::writeBuffer(std::span<const float> interleaved, HostTime bufferStartHostTime)
{
    const long frames = long(interleaved.size() / size_t(std::max(m_format.channelCount, 1)));
    {
        const std::lock_guard lock(m_writeLock);
        if (!m_firstBufferHostTime)
            m_firstBufferHostTime = bufferStartHostTime;
        bool written = true;
        if (m_writer) {
            auto result = m_writer->write(interleaved);
            written = result.ok();
            if (!written && !m_writeError) {
                m_writeError = result.error();
                qCWarning(lcRecording) << "Capture write failed:" << m_writeError->description();
            }
        }
        if (written)
            m_framesWritten += frames;
    }
    m_meter.update(interleaved.data(), frames, m_format.channelCount);
}

void RecordStream::onReadable(pa_stream *stream, size_t, void *userdata)
{
    auto *self = static_cast<RecordStream *>(userdata);
    const void *data = nullptr;
    size_t bytes = 0;
    // Drains all that is waiting. The data is valid only until the drop, so it is written first. A
    // hole has null data but a size, and must be dropped as well for the next peek to move on.
    while (pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
        self->readFragment(stream, data, bytes);
        pa_stream_drop(stream);
    }
}

void RecordStream::readFragment(pa_stream *stream, const void *data, size_t bytes)
{
    const size_t frameBytes = sizeof(float) * size_t(m_format.channelCount);
    // Rounded down to whole frames: 7684 stereo bytes give 960 frames, 1920 samples.
    const size_t samples = bytes / frameBytes * size_t(m_format.channelCount);
    if (samples == 0)
        return;

    // The stream's latency is the age of its oldest unread sample, the first of this
    // fragment. A fragment is only handed over once complete, so that sample is at
    // least the fragment's duration old even before the first timing update arrives.
    const pa_usec_t duration = pa_bytes_to_usec(bytes, pa_stream_get_sample_spec(stream));
    pa_usec_t latency = 0;
    int negative = 0;
    // The call fails until timing data has arrived, and a monitor's latency can be negative;
    // either way 0 lets the duration decide.
    if (pa_stream_get_latency(stream, &latency, &negative) != 0 || negative)
        latency = 0;
    const HostTime now = hostTimeNow();
    // Microseconds become nanoseconds: a 20 ms fragment with 35 ms latency is 35,000,000 ticks
    // old. Capping the age at `now` keeps the unsigned subtraction from wrapping.
    const HostTime age = std::min<HostTime>(now, HostTime(std::max(latency, duration)) * 1000);

    if (data) {
        writeBuffer(std::span(static_cast<const float *>(data), samples), now - age);
    } else {
        // A hole: that much silence keeps the file's timeline the stream's.
        m_silence.assign(samples, 0.0f);
        writeBuffer(m_silence, now - age);
    }
}

void RecordStream::onStreamState(pa_stream *stream, void *userdata)
{
    auto *self = static_cast<RecordStream *>(userdata);
    // A stream that was ready and is no longer good was ended by the server: it went
    // away, or took the source away. (A start that fails is the waiting caller's.)
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (!PA_STREAM_IS_GOOD(state) && self->m_wasReady) {
        const int code = pa_context_errno(pa_stream_get_context(stream));
        const QString reason = QString::fromUtf8(pa_strerror(code));
        {
            const std::lock_guard lock(self->m_writeLock);
            if (!self->m_streamLost)
                self->m_streamLost = reason;
        }
        qCWarning(lcRecording).noquote() << "The sound server ended a recording stream:" << reason;
    }
    if (state == PA_STREAM_READY)
        self->m_wasReady = true;
    // Sent for every state change; a waiting `record` then tests its condition again.
    self->m_client.signal();
}

} // namespace quillora
