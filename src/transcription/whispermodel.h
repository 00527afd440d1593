#pragma once

#include <QString>

#include <array>
#include <optional>

namespace quillora {

// Which size of Whisper model the recogniser loads, stored under "whisperModel" as
// the variant name. Changed only through TranscriptionService::switchModel.
class WhisperModel {
public:
    enum class Size {
        Small,
        Medium,
        Large,
    };

    constexpr WhisperModel(Size size) : m_size(size) {}

    static constexpr std::array<Size, 3> allSizes{Size::Small, Size::Medium, Size::Large};

    // Exact match of a variant name.
    static std::optional<WhisperModel> fromRawValue(const QString &rawValue);
    // The stored choice; missing or unknown text gives Small.
    static WhisperModel loadSaved();
    static void save(WhisperModel model);

    Size size() const { return m_size; }
    // The recogniser's variant name, e.g. "openai_whisper-small"; also the id.
    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString displayName() const;
    // The approximate download, as stored on this computer, e.g. "~970 MB".
    QString sizeLabel() const;
    QString summary() const;

    friend bool operator==(WhisperModel, WhisperModel) = default;

private:
    Size m_size;
};

} // namespace quillora
