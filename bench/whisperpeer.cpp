/*
 * Runs whisper.cpp's own programs as child processes and reads their figures out of the text they
 * print. The constructor converts the checkpoint once into m_model, and bench, detectLanguage and
 * transcribe each hand that file to a program, so they need a usable build and a finished
 * conversion. When the exit status is not zero or a required figure is missing, they print the
 * output's last line to stderr and return nullopt. A successful run also rebuilds m_label from the
 * features found in its output.
 */
#include "whisperpeer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quillora::bench {

namespace {

namespace fs = std::filesystem;

// "<label>  1234.56 ms /   256 runs": the milliseconds and the runs of one of
// whisper.cpp's timing lines.
std::optional<std::pair<double, double>> timing(const std::string &text, const std::string &label)
{
    const size_t at = text.find(label);
    if (at == std::string::npos)
        return std::nullopt;
    double ms = 0;
    int runs = 0;
    // One converted value is enough: a line with milliseconds but no "/ N runs" gives a run count
    // of 0.
    if (std::sscanf(text.c_str() + at + label.size(), " %lf ms / %d runs", &ms, &runs) < 1)
        return std::nullopt;
    return std::pair{ms, double(runs)};
}

// The features its system_info line shows switched on after "CPU :".
std::string enabledFeatures(const std::string &text)
{
    const size_t line = text.find("system_info:");
    // Searching from npos finds nothing, so a missing "system_info:" leaves both positions at npos
    // and the check below covers it.
    const size_t cpu = text.find("CPU :", line);
    if (line == std::string::npos || cpu == std::string::npos)
        return {};
    // The 5 is the length of "CPU :". Without a newline the count becomes huge, and substr stops
    // at the end of the text.
    std::istringstream fields(text.substr(cpu + 5, text.find('\n', cpu) - cpu - 5));
    std::string features, name, equals, value;
    // Reads three words at a time: "AVX2 = 1 | FMA = 0 |" gives " AVX2", with the leading space
    // that separates it from the label.
    while (fields >> name >> equals >> value) {
        if (value == "1")
            features += " " + name;
        if (value.back() != '|')
            fields >> value; // the separator
    }
    return features;
}

} // namespace

WhisperCppPeer::WhisperCppPeer(const std::string &modelFolder)
    : m_build(findPeer("QUILLORA_PEER_WHISPER_CPP", {"whisper-bench", "whisper-cli"}))
{
    if (!m_build.usable())
        return;
    m_model = (fs::path(modelFolder) / "ggml-model-f16.bin").string();
    const auto converted = runProcess({"/usr/bin/python3", QUILLORA_WHISPER_TO_GGML, modelFolder, m_model});
    if (converted.status != 0)
        m_build.skipped = "the checkpoint did not convert: " + lastLine(converted.text);
}

std::optional<WhisperCppPeer::BenchRun> WhisperCppPeer::bench(size_t threads)
{
    const auto run = runProcess({m_build.program("whisper-bench"), "-m", m_model, "-t", std::to_string(threads)});
    const auto encode = timing(run.text, "encode time =");
    const auto decode = timing(run.text, "decode time =");
    // A decode time of zero is refused because it is the divisor below.
    if (run.status != 0 || !encode || !decode || decode->first <= 0) {
        std::fprintf(stderr, "whisper-bench failed: %s\n", lastLine(run.text).c_str());
        return std::nullopt;
    }
    m_label = "whisper.cpp" + enabledFeatures(run.text);
    // Milliseconds become seconds first: 256 runs in 512 ms are 256 / 0.512 = 500 tokens per
    // second.
    return BenchRun{encode->first / 1e3, decode->second / (decode->first / 1e3)};
}

std::optional<WhisperCppPeer::DetectedLanguage> WhisperCppPeer::detectLanguage(const std::string &wavPath,
                                                                              size_t threads)
{
    const auto run = runProcess({m_build.program("whisper-cli"), "-m", m_model, "-f", wavPath, "-t",
                                 std::to_string(threads), "-l", "auto", "-dl", "-nfa"});
    const std::string label = "auto-detected language: ";
    const size_t at = run.text.find(label);
    char code[16] = {};
    double probability = 0;
    // The width 15 leaves room in code for the terminating null. Both the language and its
    // probability must be read, as in "en (p = 0.97)".
    if (run.status != 0 || at == std::string::npos ||
        std::sscanf(run.text.c_str() + at + label.size(), "%15s (p = %lf)", code, &probability) != 2) {
        std::fprintf(stderr, "whisper-cli failed: %s\n", lastLine(run.text).c_str());
        return std::nullopt;
    }
    m_label = "whisper.cpp" + enabledFeatures(run.text);
    return DetectedLanguage{code, probability};
}

std::optional<WhisperCppPeer::Transcription> WhisperCppPeer::transcribe(const std::string &wavPath, size_t threads,
                                                                        const std::string &language)
{
    const std::string textFile = wavPath + ".whisper-cpp";
    // Beam size 1 and best-of 1 make the decoding greedy, -nf turns the temperature fallback off,
    // and -mc 0 carries no earlier text over.
    const auto run = runProcess({m_build.program("whisper-cli"), "-m", m_model, "-f", wavPath, "-t",
                                 std::to_string(threads), "-l", language, "-bs", "1", "-bo", "1", "-nf", "-mc", "0",
                                 "-sns", "-otxt", "-of", textFile});
    const auto total = numberAfter(run.text, "total time =");
    const auto load = numberAfter(run.text, "load time =");
    const auto decode = timing(run.text, "decode time =");
    if (run.status != 0 || !total || !load) {
        std::fprintf(stderr, "whisper-cli failed: %s\n", lastLine(run.text).c_str());
        return std::nullopt;
    }
    m_label = "whisper.cpp" + enabledFeatures(run.text);
    // A missing decode line counts as 0 steps and does not fail the run. A total of 5000 ms with
    // 800 ms of loading gives 4.2 s and 0.8 s.
    Transcription result{(*total - *load) / 1e3, *load / 1e3, decode ? decode->second : 0, {}};
    // whisper-cli adds ".txt" itself to the name given with -of.
    std::ifstream file(textFile + ".txt");
    for (std::string line; std::getline(file, line);)
        result.text += line;
    return result;
}

} // namespace quillora::bench
