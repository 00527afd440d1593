#pragma once

#include "peerprocess.h"

#include <cstddef>
#include <optional>
#include <string>

namespace quillora::bench {

// whisper.cpp beside our Whisper engine on the same weights: the build that
// QUILLORA_PEER_WHISPER_CPP names, its own whisper-bench and whisper-cli, and
// the bench's checkpoint converted to its format (bench/whisper_to_ggml.py, F16).
class WhisperCppPeer {
public:
    // Converts the checkpoint in `modelFolder` into it, when the build is there.
    explicit WhisperCppPeer(const std::string &modelFolder);

    bool usable() const { return m_build.usable(); }
    std::string skipLabel() const { return m_build.skipLabel(); }
    // The instruction sets its CPU backend was built for, e.g. "whisper.cpp AVX2 AVX512 …".
    const std::string &label() const { return m_label; }

    // whisper-bench: one encoder run over a 30 s window (with the cross-attention
    // keys and values), then 256 one-token decoder steps at positions 0 … 255.
    struct BenchRun {
        double encodeSeconds = 0;
        double decodeTokensPerSecond = 0;
    };
    std::optional<BenchRun> bench(size_t threads);

    // whisper-cli's language detection over a 16 kHz WAV file: the encoder on the
    // first 30 s, one decoder step from <|startoftranscript|>, and the softmax over
    // the language tokens, whose largest probability and language it prints.
    // Its flash attention is off here: that keeps scores and values in F16 and
    // moves the probability by several percent on the bench's random weights, so
    // the check would no longer show whether both engines hold the same weights.
    struct DetectedLanguage {
        std::string code;
        double probability = 0;
    };
    std::optional<DetectedLanguage> detectLanguage(const std::string &wavPath, size_t threads);

    // whisper-cli over a 16 kHz WAV file, greedy with timestamps as our bench
    // decodes (no fallback, no previous text as prompt, non-speech tokens suppressed).
    struct Transcription {
        double seconds = 0;     // its total time less its model load: read, mel, encoder, decoding
        double loadSeconds = 0;
        double decodeSteps = 0; // one-token decoder runs it reports
        std::string text;       // the segments' texts, one after the other
    };
    std::optional<Transcription> transcribe(const std::string &wavPath, size_t threads, const std::string &language);

private:
    PeerBuild m_build;
    std::string m_model;
    std::string m_label = "whisper.cpp";
};

} // namespace quillora::bench
