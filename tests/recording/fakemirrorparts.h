/*
 * Lets a test play both sides of the window mirror: the person who chooses a window and the stream
 * that delivers its pictures. FakePicker holds on to the observer it is presented with and passes
 * the test's answer to it. FakeSource moves the handlers it is started with into a SourceRecord
 * shared with the test, which then calls them to push frames, built by frameOf, or to report the
 * window gone.
 */
#pragma once

#include "recording/mirror/mirrorframe.h"
#include "recording/mirror/windowframesource.h"
#include "recording/mirror/windowpicker.h"

#include <QColor>
#include <QSize>

#include <memory>
#include <optional>

namespace quillora::test {

// A picker whose answers the test gives.
class FakePicker final : public WindowPicker {
public:
    void present(std::shared_ptr<const PickerObserver> observer) override
    {
        ++presented;
        m_observer = std::move(observer);
    }
    void dismiss() override { m_observer.reset(); }

    // pick, cancel and fail may be called only between present() and dismiss(), while there is an
    // observer to answer.
    void pick(std::uint32_t id, QSize size) { m_observer->picked(WindowTarget{id, size}); }
    void cancel() { m_observer->cancelled(); }
    void fail(const QString &text) { m_observer->failed(text); }
    bool isShown() const { return m_observer != nullptr; }

    // Dismissing leaves this count alone, so a second showing reads 2.
    int presented = 0;

private:
    std::shared_ptr<const PickerObserver> m_observer;
};

// What became of one fake source, kept by the test beyond the source's life.
struct SourceRecord {
    std::uint32_t windowId = 0;
    StreamSettings settings;
    FrameHandler deliver; // set once started
    GoneHandler gone;     // likewise
    bool stopped = false;
    bool destroyed = false;
};

class FakeSource final : public WindowFrameSource {
public:
    FakeSource(std::shared_ptr<SourceRecord> record, std::optional<QString> failure)
        : m_record(std::move(record)), m_failure(std::move(failure))
    {
    }
    ~FakeSource() override { m_record->destroyed = true; }
    Result<void, QString> start(const StreamSettings &settings, FrameHandler onFrame, GoneHandler onGone) override
    {
        // Recorded before the failure is checked, so a refused start still shows the settings
        // asked for while both handlers stay empty.
        m_record->settings = settings;
        if (m_failure)
            return Failure{*m_failure};
        m_record->deliver = std::move(onFrame);
        m_record->gone = std::move(onGone);
        return {};
    }
    void stop() override { m_record->stopped = true; }

private:
    std::shared_ptr<SourceRecord> m_record;
    std::optional<QString> m_failure;
};

// A frame of one colour, of `size`, as a source delivers it.
inline MirrorFrame frameOf(QColor colour, QSize size, HostTime at = 1'000'000'000, bool complete = true)
{
    // RGB32 has no alpha channel, so every frame is opaque.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return MirrorFrame{image, at, complete};
}

} // namespace quillora::test
