/*
 * Takes the bench options out of the command line and packs the remaining arguments, in order, for
 * Google Benchmark. Thread and ISA limits are applied during the scan; the other values just
 * travel in the returned struct.
 */
#include "engineoptions.h"

#include <cblas.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quillora::bench {

EngineOptions takeEngineOptions(int &argc, char **argv)
{
    EngineOptions options;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--threads=", 0) == 0) {
            options.threads = std::stoul(argument.substr(10));
            if (options.threads > 0)
                openblas_set_num_threads(int(options.threads));
        } else if (argument.rfind("--pairs=", 0) == 0) {
            options.pairs = std::stoul(argument.substr(8));
        } else if (argument == "--activations=8" || argument == "--activations=16") {
            options.eightBitActivations = argument == "--activations=8";
        } else if (argument.rfind("--quiet-wait=", 0) == 0) {
            options.quietWaitSeconds = std::stod(argument.substr(13));
        } else if (argument == "--isa=avxvnni") {
            ml::limitIsa(ml::Isa::AvxVnni);
        } else if (argument == "--isa=avx2" || argument == "--isa=generic") {
            ml::limitIsa(argument == "--isa=avx2" ? ml::Isa::Avx2 : ml::Isa::Generic);
        } else if (argument.rfind("--isa=", 0) == 0) {
            // Accepted names matched a branch above, so this one sees just unknown values.
            std::fprintf(stderr, "--isa takes avxvnni, avx2 or generic, not %s\n", argument.substr(6).c_str());
            std::exit(2);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    // Read again here because the struct's initializer ran before any --isa limit was applied.
    options.isa = ml::widestIsa();
    return options;
}

} // namespace quillora::bench
