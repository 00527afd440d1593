#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillora::bench {

// A peer engine's build folder, named by an environment variable, for benches
// that run the peer's own programs beside ours in the same run. Nothing of the
// peer is linked in; without the variable a bench reports "peer: skipped (…)".
struct PeerBuild {
    std::string folder;
    std::string sourceFolder; // from the build's CMakeCache.txt
    std::string skipped;      // why not, when `folder` is empty

    bool usable() const { return skipped.empty(); }
    // `<folder>/bin/<name>`.
    std::string program(const std::string &name) const;
    std::string skipLabel() const { return "peer: skipped (" + skipped + ")"; }
};

// The build folder `variable` names, with every program in `programs` built in it.
PeerBuild findPeer(const char *variable, const std::vector<std::string> &programs);

struct ProcessOutput {
    int status = -1;  // the exit status, or -1 when it did not exit normally
    std::string text; // stdout and stderr together
    double peakResidentBytes = 0;
};

// Runs `arguments` (the program first, no shell) with `environment` added to
// ours, and collects what it prints.
ProcessOutput runProcess(const std::vector<std::string> &arguments,
                         const std::vector<std::pair<std::string, std::string>> &environment = {});

// The first number after `label` in `text`, e.g. numberAfter(out, "encode time =").
std::optional<double> numberAfter(const std::string &text, const std::string &label);

// The last non-empty line of `text`: what a failed program said last.
std::string lastLine(const std::string &text);

// The ours-then-theirs pairs of one figure beside a peer. A pair starts only
// once the machine is quiet enough for it: the 1-minute load below the pair's
// threads plus one (its own threads and one more), waited for up to
// `patienceSeconds`. A pair that never gets its quiet is skipped and said so,
// so a figure never rests on a peer slowed by other work.
class PeerPairs {
public:
    PeerPairs(std::string figure, size_t threads, double patienceSeconds);

    // Whether to run the next pair, once the load allows (waiting for it as
    // needed); a skipped pair is printed with the load that stopped it.
    bool next();
    // The pair just run, printed as it ends with the load of that moment:
    // "<figure> pair 2: ours …, peer …: 1.23× (load 5.1)". `ratio` is ours over
    // theirs in the figure's sense (above 1: ours ahead).
    void record(const std::string &ours, const std::string &theirs, double ratio);

    const std::vector<double> &ratios() const { return m_ratios; }
    size_t skipped() const { return m_skipped; }
    // Why no pair was taken, for a label: "peer: every pair skipped (…)" or
    // "peer: failed (see above)"; empty once one was.
    std::string missing() const;

private:
    std::string m_figure;
    size_t m_threads;
    double m_patience;
    size_t m_pair = 0;
    size_t m_skipped = 0;
    std::vector<double> m_ratios;
};

} // namespace quillora::bench
