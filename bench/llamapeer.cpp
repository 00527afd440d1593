/*
 * Runs llama.cpp's own programs as child processes and reads speeds and logits out of their
 * printed text. The constructor finds the build and converts the model once; the measuring methods
 * then pass that converted file to the programs. Each of those launches goes through run(), which
 * keeps the highest resident peak and reports a failure on stderr. A speed that can't be read
 * comes back as nullopt, and missing logits as an empty vector.
 */
#include "llamapeer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>

namespace quillora::bench {

namespace {

namespace fs = std::filesystem;

// The features its system_info line shows switched on after "CPU :".
std::string enabledFeatures(const std::string &text)
{
    const size_t cpu = text.find("CPU :");
    if (cpu == std::string::npos)
        return {};
    std::string features;
    // Each hit is added with a leading space, so "AVX2 = 1 | AVX512 = 0" gives " AVX2", ready to
    // append to a name.
    const std::regex on(R"(([A-Z0-9_]+) = 1)");
    const std::string line = text.substr(cpu, text.find('\n', cpu) - cpu);
    for (std::sregex_iterator i(line.begin(), line.end(), on), end; i != end; ++i)
        features += " " + (*i)[1].str();
    return features;
}

} // namespace

LlamaCppPeer::LlamaCppPeer(const std::string &modelFolder)
    : m_build(findPeer("QUILLORA_PEER_LLAMA_CPP", {"llama-bench", "llama-eval-callback"}))
{
    if (!m_build.usable())
        return;
    if (m_build.sourceFolder.empty()) {
        m_build.skipped = "no source folder (for its gguf-py) in " + m_build.folder + "/CMakeCache.txt";
        return;
    }
    m_model = (fs::path(modelFolder) / "model-q4_0.gguf").string();
    // PYTHONPATH puts the build's own gguf-py ahead of an installed copy.
    const auto converted =
        runProcess({"/usr/bin/python3", QUILLORA_LOCALLLM_TO_GGUF, modelFolder, m_model},
                   {{"PYTHONPATH", (fs::path(m_build.sourceFolder) / "gguf-py").string()}});
    if (converted.status != 0)
        m_build.skipped = "the model did not convert: " + lastLine(converted.text);
}

ProcessOutput LlamaCppPeer::run(const std::vector<std::string> &arguments)
{
    ProcessOutput output = runProcess(arguments);
    // Taken before the status check, so a failed run counts towards the peak too.
    m_peakResident = std::max(m_peakResident, output.peakResidentBytes);
    if (output.status != 0)
        std::fprintf(stderr, "%s failed: %s\n", arguments.front().c_str(), lastLine(output.text).c_str());
    return output;
}

std::optional<double> LlamaCppPeer::benchTokensPerSecond(size_t threads, size_t prompt, size_t generated)
{
    const auto output = run({m_build.program("llama-bench"), "-m", m_model, "-t", std::to_string(threads), "-p",
                             std::to_string(prompt), "-n", std::to_string(generated), "-r", "1", "-o", "jsonl"});
    if (output.status != 0)
        return std::nullopt;
    std::istringstream lines(output.text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line.front() != '{')
            continue;
        // With exceptions off, a malformed line gives a discarded value, which is_object() rejects
        // below.
        const auto row = nlohmann::json::parse(line, nullptr, false);
        if (row.is_object() && row.value("n_prompt", 0) == int(prompt) && row.value("n_gen", 0) == int(generated))
            return row.value("avg_ts", 0.0);
    }
    return std::nullopt;
}

std::optional<double> LlamaCppPeer::generationTokensPerSecond(size_t threads, size_t generated)
{
    // A prompt of 0 asks for generation alone; the row must then show n_prompt 0 and n_gen equal
    // to `generated`.
    return benchTokensPerSecond(threads, 0, generated);
}

std::optional<double> LlamaCppPeer::promptTokensPerSecond(size_t threads, size_t prompt)
{
    return benchTokensPerSecond(threads, prompt, 0);
}

std::vector<float> LlamaCppPeer::shownLogits(const std::string &prompt, size_t threads)
{
    // It prints every tensor of the graph as it is computed; the logits come last,
    // as "result_output = (f32) …{shape}" and one row "[ v0, v1, v2, ..., vN-3, vN-2,
    // vN-1 ]", then "sum = …": the decimals between are the logits.
    const auto output = run({m_build.program("llama-eval-callback"), "-m", m_model, "-p", prompt, "-t",
                             std::to_string(threads)});
    m_label = "llama.cpp" + enabledFeatures(output.text);
    std::vector<float> logits;
    // The last match is used, since the name may be printed more than once.
    const size_t at = output.text.rfind("result_output = ");
    if (at == std::string::npos)
        return logits;
    // Stopping before "sum =" keeps the sum, itself a decimal, out of the logits.
    const std::string shown = output.text.substr(at, output.text.find("sum =", at) - at);
    // The decimal point is required, so the whole numbers of the shape and the "..." are passed
    // over.
    const std::regex number(R"(-?\d+\.\d+)");
    for (std::sregex_iterator i(shown.begin(), shown.end(), number), end; i != end; ++i)
        logits.push_back(std::stof(i->str()));
    return logits;
}

} // namespace quillora::bench
