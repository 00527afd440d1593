#pragma once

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

// One ours-then-theirs pair of an alternating comparison, printed as it ends
// with the load average of that moment: "<figure> pair 2: ours …, peer …: 1.23× (load 5.1)".
// `ratio` is ours over theirs in the figure's sense (above 1: ours ahead).
void reportPair(const std::string &figure, size_t pair, const std::string &ours, const std::string &theirs,
                double ratio);

} // namespace quillora::bench
