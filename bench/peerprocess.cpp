/*
 * Runs another engine's programs as child processes, picks figures out of what they print, and
 * holds each comparison back until the machine is quiet. findPeer turns an environment variable
 * into a checked build folder, and runProcess returns a program's merged output, status and peak
 * memory for numberAfter and lastLine to read. PeerPairs numbers a pair in next(), and record()
 * prints under that number, so a pair is run and recorded only after next() has returned true.
 */
#include "peerprocess.h"

#include "machinefloors.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

namespace quillora::bench {

namespace fs = std::filesystem;

std::string PeerBuild::program(const std::string &name) const
{
    return (fs::path(folder) / "bin" / name).string();
}

PeerBuild findPeer(const char *variable, const std::vector<std::string> &programs)
{
    PeerBuild peer;
    const char *folder = std::getenv(variable);
    if (!folder || !*folder) {
        peer.skipped = std::string(variable) + " is not set";
        return peer;
    }
    peer.folder = folder;
    for (const auto &name : programs)
        if (::access(peer.program(name).c_str(), X_OK) != 0) {
            // The folder is already set by now, so whether a peer can be used goes by `skipped`,
            // not by an empty folder.
            peer.skipped = "no " + name + " built in " + peer.folder;
            return peer;
        }
    // A cache that can't be opened yields no lines: sourceFolder stays empty and the peer remains
    // usable.
    std::ifstream cache(fs::path(folder) / "CMakeCache.txt");
    const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    for (std::string line; std::getline(cache, line);)
        if (line.rfind(key, 0) == 0)
            peer.sourceFolder = line.substr(key.size());
    return peer;
}

ProcessOutput runProcess(const std::vector<std::string> &arguments,
                         const std::vector<std::pair<std::string, std::string>> &environment)
{
    // Empty arguments, a failed pipe and a failed fork all return this untouched, with status -1
    // and no text.
    ProcessOutput result;
    int pipeEnds[2];
    if (arguments.empty() || ::pipe(pipeEnds) != 0)
        return result;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::dup2(pipeEnds[1], STDERR_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        // Set in the child after the fork, so our own environment never changes; the 1 replaces a
        // variable that already exists.
        for (const auto &[name, value] : environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        std::vector<char *> argv;
        for (const auto &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    if (child < 0) {
        ::close(pipeEnds[0]);
        return result;
    }
    // Read to the end before waiting: a child that fills the pipe would block, and waiting first
    // would then never return. The end comes only once every write end is closed, hence the
    // parent's close above.
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        result.text.append(buffer, size_t(n));
    ::close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Linux gives ru_maxrss in KiB, so 2048 becomes 2097152 bytes.
    result.peakResidentBytes = double(usage.ru_maxrss) * 1024.0;
    return result;
}

std::optional<double> numberAfter(const std::string &text, const std::string &label)
{
    const size_t at = text.find(label);
    if (at == std::string::npos)
        return std::nullopt;
    const char *start = text.c_str() + at + label.size();
    char *end = nullptr;
    const double value = std::strtod(start, &end);
    // strtod leaves `end` at `start` when no number follows, which tells a missing number from a
    // real 0.
    if (end == start)
        return std::nullopt;
    return value;
}

std::string lastLine(const std::string &text)
{
    // For "a\nb \n" the last character kept is at 2 and the newline before it at 1, so the result
    // is "b".
    size_t end = text.find_last_not_of("\n ");
    if (end == std::string::npos)
        return {};
    const size_t begin = text.rfind('\n', end);
    return text.substr(begin == std::string::npos ? 0 : begin + 1, end - (begin == std::string::npos ? 0 : begin + 1) + 1);
}

PeerPairs::PeerPairs(std::string figure, size_t threads, double patienceSeconds)
    : m_figure(std::move(figure)), m_threads(threads), m_patience(patienceSeconds)
{
}

bool PeerPairs::next()
{
    ++m_pair;
    const double ceiling = double(m_threads) + 1;
    const auto start = std::chrono::steady_clock::now();
    bool said = false;
    for (;;) {
        // An unreadable load counts as busy, so the pair waits out its patience and is skipped.
        const std::optional<double> load = oneMinuteLoad();
        if (load && *load < ceiling)
            return true;
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Tested after the load, so even a patience of 0 gets one try. With 5-second sleeps, a
        // patience of 7 gives up at about 10 seconds.
        if (waited >= m_patience) {
            ++m_skipped;
            std::printf("%s pair %zu: skipped (load %s, not below %.0f for %.0f s)\n", m_figure.c_str(), m_pair,
                        loadAverage().c_str(), ceiling, waited);
            std::fflush(stdout);
            return false;
        }
        if (!said) {
            std::printf("%s pair %zu: waiting for the load (%s) to fall below %.0f\n", m_figure.c_str(), m_pair,
                        loadAverage().c_str(), ceiling);
            std::fflush(stdout);
            said = true;
        }
        std::this_thread::sleep_for(std::chrono::seconds(5));
    }
}

void PeerPairs::record(const std::string &ours, const std::string &theirs, double ratio)
{
    m_ratios.push_back(ratio);
    std::printf("%s pair %zu: ours %s, peer %s: %.2fx (load %s)\n", m_figure.c_str(), m_pair, ours.c_str(),
                theirs.c_str(), ratio, loadAverage().c_str());
    std::fflush(stdout);
}

std::string PeerPairs::missing() const
{
    if (!m_ratios.empty())
        return {};
    // m_pair counts skipped pairs too, so the two are equal only if no pair was let through.
    if (m_skipped > 0 && m_skipped == m_pair)
        return "peer: every pair skipped (the machine was busier than " + std::to_string(m_threads + 1) +
               " runnable threads)";
    return "peer: failed (see above)";
}

} // namespace quillora::bench
