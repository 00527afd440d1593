#pragma once

#include "transcription/mediadecoder.h"

#include <QString>

#include <variant>

namespace quillora::AudioMixer {

// The mixer's own failures.
struct MixError {
    enum class Kind {
        ExportFailed,    // writing the result failed; `message` says why
        NothingRecorded, // no track held any sound
    };

    Kind kind = Kind::NothingRecorded;
    QString message;

    static MixError exportFailed(QString message) { return MixError{Kind::ExportFailed, std::move(message)}; }
    static MixError nothingRecorded() { return MixError{Kind::NothingRecorded, {}}; }

    QString description() const;
    bool operator==(const MixError &) const = default;
};

// What a mix or a combine fails with: one of the mixer's own errors, or an input that
// could not be read as media (FFmpeg's own reason inside).
class MixFailure {
public:
    MixFailure(MixError error) : m_error(std::move(error)) {}
    MixFailure(MediaError error) : m_error(std::move(error)) {}

    const MixError *mixError() const { return std::get_if<MixError>(&m_error); }
    const MediaError *mediaError() const { return std::get_if<MediaError>(&m_error); }
    QString description() const;

private:
    std::variant<MixError, MediaError> m_error;
};

} // namespace quillora::AudioMixer
