#pragma once

#include <QString>

#include <cstdint>
#include <variant>

namespace quillora {

// Why a capture could not start on the sound server. A step that failed carries its
// stage and the server's status; the microphone capture also finds no input at all.
class CaptureError {
public:
    enum class Kind {
        CoreAudio, // a step on the sound server failed: `stage` and `status` say which and why
        NoInput,   // no usable microphone
    };

    // The status an access refusal by the server is raised with (the four characters
    // 'nope'), so it reads as a blocked recording, whatever the step.
    static constexpr std::int32_t accessRefusedStatus = 0x6E6F7065;

    static CaptureError coreAudio(QString stage, std::int32_t status) { return {Kind::CoreAudio, std::move(stage), status}; }
    static CaptureError noInput() { return {Kind::NoInput, {}, 0}; }

    Kind kind() const { return m_kind; }
    const QString &stage() const { return m_stage; }
    std::int32_t status() const { return m_status; }

    // The sentence the recorder shows.
    QString message() const;

    bool operator==(const CaptureError &) const = default;

private:
    CaptureError(Kind kind, QString stage, std::int32_t status)
        : m_kind(kind), m_stage(std::move(stage)), m_status(status)
    {
    }

    Kind m_kind;
    QString m_stage;
    std::int32_t m_status;
};

// A capture file that could not be made at start, or a write to it that failed
// while recording; `reason` is the system's or FFmpeg's own text.
struct CaptureFileError {
    enum class Kind { Create, Write };

    Kind kind = Kind::Create;
    QString path;
    QString reason;

    QString description() const;
    bool operator==(const CaptureFileError &) const = default;
};

// What keeps a capture from starting: a step on the sound server, or its file.
class CaptureStartError {
public:
    CaptureStartError(CaptureError error) : m_error(std::move(error)) {}
    CaptureStartError(CaptureFileError error) : m_error(std::move(error)) {}

    // The capture error, or none when the file was the trouble.
    const CaptureError *captureError() const { return std::get_if<CaptureError>(&m_error); }
    const CaptureFileError *fileError() const { return std::get_if<CaptureFileError>(&m_error); }
    QString description() const;

private:
    std::variant<CaptureError, CaptureFileError> m_error;
};

} // namespace quillora
