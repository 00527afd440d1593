#pragma once

#include "peerprocess.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quillora::bench {

// llama.cpp beside our language model on the same weights: the build that
// QUILLORA_PEER_LLAMA_CPP names, its own llama-bench and llama-eval-callback, and the
// bench's 4-bit model converted to GGUF Q4_0 without loss
// (bench/localllm_to_gguf.py, with the build's own gguf-py).
class LlamaCppPeer {
public:
    explicit LlamaCppPeer(const std::string &modelFolder);

    bool usable() const { return m_build.usable(); }
    std::string skipLabel() const { return m_build.skipLabel(); }
    // The instruction sets its CPU backend was built for, once a program has run.
    const std::string &label() const { return m_label; }

    // llama-bench's tokens/s for one repetition of `generated` tokens from an
    // empty context (tg) or of a `prompt`-token prompt (pp).
    std::optional<double> generationTokensPerSecond(size_t threads, size_t generated);
    std::optional<double> promptTokensPerSecond(size_t threads, size_t prompt);

    // The logits after `prompt` (no BOS, as the converted model says) that
    // llama-eval-callback shows: vocabulary entries 0, 1, 2 and the last three.
    std::vector<float> shownLogits(const std::string &prompt, size_t threads);

    // The largest resident set of any of its runs so far.
    double peakResidentBytes() const { return m_peakResident; }

private:
    std::optional<double> benchTokensPerSecond(size_t threads, size_t prompt, size_t generated);
    ProcessOutput run(const std::vector<std::string> &arguments);

    PeerBuild m_build;
    std::string m_model;
    std::string m_label = "llama.cpp";
    double m_peakResident = 0;
};

} // namespace quillora::bench
