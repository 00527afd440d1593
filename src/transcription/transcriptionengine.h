#pragma once

#include <QString>

namespace quillora {

// The stored engine choice under "transcriptionEngine". Transcription always runs on
// Whisper whatever it holds; the settings, onboarding and storage pages read it.
class TranscriptionEngine {
public:
    enum class Kind {
        Parakeet,
        Whisper,
    };

    constexpr TranscriptionEngine(Kind kind) : m_kind(kind) {}

    // Exactly "parakeet" gives Parakeet; anything else, or nothing, gives Whisper.
    static TranscriptionEngine loadSaved();
    // Start-up: stores "whisper" when nothing is stored, and leaves a stored value alone.
    static void migrateSetting();

    Kind kind() const { return m_kind; }
    // "parakeet" or "whisper"; also the id.
    QString rawValue() const;
    QString id() const { return rawValue(); }

    friend bool operator==(TranscriptionEngine, TranscriptionEngine) = default;

private:
    Kind m_kind;
};

} // namespace quillora
