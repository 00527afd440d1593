#include <ml/kernels/isa.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// QUILLORA_TEST_ISA=avx2 runs a test binary as a CPU without AVX-512 or
// AVX-VNNI would (avxvnni: with AVX-VNNI but without AVX-512; generic: without
// AVX2 either), so the engines' narrower paths are tested on a machine that
// has the wider. CTest registers the engine suites once more that way.
class IsaLimit : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char *value = std::getenv("QUILLORA_TEST_ISA");
        const std::string name = value ? value : "";
        if (name.empty())
            return;
        if (name == "avx2")
            quillora::ml::limitIsa(quillora::ml::Isa::Avx2);
        else if (name == "avxvnni")
            quillora::ml::limitIsa(quillora::ml::Isa::AvxVnni);
        else if (name == "generic")
            quillora::ml::limitIsa(quillora::ml::Isa::Generic);
        else
            FAIL() << "QUILLORA_TEST_ISA must be avx2, avxvnni or generic, not " << name;
    }
};

[[maybe_unused]] const auto *const g_isaLimit = ::testing::AddGlobalTestEnvironment(new IsaLimit);

} // namespace
